#include "platform/progress_bar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace platform {
namespace {

TEST(ProgressBar, ALineSaysHowFarInABarPercentAndBytes) {
  const struct {
    const char* what;
    std::string name;
    uint32_t done;
    uint32_t total;
    std::string line;
  } cases[] = {
      {"the start", "DEMO.PRG", 0, 5120, "DEMO.PRG [--------------------]   0%  0/5120 bytes"},
      {"half way", "DEMO.PRG", 2560, 5120, "DEMO.PRG [##########----------]  50%  2560/5120 bytes"},
      {"done", "GAME.VID", 8198, 8198, "GAME.VID [####################] 100%  8198/8198 bytes"},
      {"more than the size (a file grown meanwhile)", "A", 30, 20, "A [####################] 100%  30/20 bytes"},
      {"an empty file", "E", 0, 0, "E [####################] 100%  0/0 bytes"},
      {"a long path shows its end", "LEVELS/" + std::string(30, 'X') + "/L1.PRG", 1, 4,
       "..." + std::string(22, 'X') + "/L1.PRG [#####---------------]  25%  1/4 bytes"},
      {"control characters never reach the terminal", "A\x1b[2J", 1, 2, "A?[2J [##########----------]  50%  1/2 bytes"},
      {"work of no known total counts", "directory", 123, kOpenEnded, "directory  123 entries"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ProgressBarLine(c.name, c.done, c.total, c.total == kOpenEnded ? "entries" : "bytes").view(), c.line);
  }
}

TEST(ProgressBar, RedrawsInPlaceOnlyWhenThePercentMovesAndEndsItsLine) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  ASSERT_NE(stream, nullptr);
  ProgressBar bar(stream);
  bar.ProgressEnded();  // nothing shown: nothing to end
  bar.Progress("F", 0, 1000, "bytes");
  bar.Progress("F", 5, 1000, "bytes");  // still 0 %
  bar.Progress("F", 1000, 1000, "bytes");
  bar.ProgressEnded();
  bar.Progress("directory", 1, kOpenEnded, "entries");
  bar.Progress("directory", 2, kOpenEnded, "entries");  // each entry counts
  bar.ProgressEnded();
  std::fclose(stream);
  EXPECT_EQ(std::string(text, size),
            "\rF [--------------------]   0%  0/1000 bytes"
            "\rF [####################] 100%  1000/1000 bytes\n"
            "\rdirectory  1 entries\rdirectory  2 entries\n");
  std::free(text);
}

}  // namespace
}  // namespace platform
