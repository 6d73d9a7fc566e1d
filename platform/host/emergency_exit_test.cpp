/*
 * Feeds lists of press times to a fresh EmergencyExit per case and compares the index of the first
 * press that returns true with the expected one. The times are plain numbers, so nothing waits for
 * a real clock.
 */
#include "platform/host/emergency_exit.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

TEST(EmergencyExit, TheThirdCtrlCWithinASecondEndsTheProgram) {
  constexpr Nanos kMs = kMillisecond;
  const struct {
    const char* what;
    std::vector<Nanos> presses;
    int ends_at;  // the press that ends it, or -1
  } cases[] = {
      {"one", {0}, -1},
      {"two", {0, 100 * kMs}, -1},
      {"three at once", {0, 1, 2}, 2},
      {"three in exactly a second", {0, 500 * kMs, 1000 * kMs}, 2},
      {"three in just over a second", {0, 500 * kMs, 1000 * kMs + 1}, -1},
      {"the first long ago, then three", {0, 5000 * kMs, 5100 * kMs, 5200 * kMs}, 3},
      {"pairs far apart", {0, 10 * kMs, 3000 * kMs, 3010 * kMs, 6000 * kMs}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EmergencyExit exit;
    int ended = -1;
    // Stops at the ending press. With 0, 5000, 5100 and 5200 ms, the last looks back two presses
    // to 5000, and index 3 ends it.
    for (std::size_t i = 0; i < c.presses.size() && ended < 0; ++i) {
      if (exit.Pressed(c.presses[i])) ended = static_cast<int>(i);
    }
    EXPECT_EQ(ended, c.ends_at);
  }
}

}  // namespace
}  // namespace platform
