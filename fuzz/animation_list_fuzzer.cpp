// Animation list files of arbitrary content. Each read must end, keep within
// its 256 slots, and give the names a plain model of the line rules gives.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/animation_list.h"
#include "test_support/link_test_rig.h"

namespace {

using namespace board_link;
using namespace board_link::bench;

// The rules as they read: 0x1A ends the file; CR ends a line; line feeds do
// not count anywhere; leading blanks and empty lines are dropped; a name is a
// line's first 8 characters, blank-filled; the 256th name is the last.
std::vector<std::string> Model(std::string text) {
  text = text.substr(0, text.find('\x1A'));
  std::erase(text, '\n');
  std::vector<std::string> names;
  std::size_t from = 0;
  while (from <= text.size() && names.size() < 256) {
    std::size_t to = text.find('\r', from);
    if (to == std::string::npos) to = text.size();
    std::string line = text.substr(from, to - from);
    line.erase(0, line.find_first_not_of(' ') == std::string::npos ? line.size() : line.find_first_not_of(' '));
    if (!line.empty()) names.push_back((line.substr(0, 8) + std::string(8, ' ')).substr(0, 8));
    from = to + 1;
  }
  return names;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "animation list fuzzer: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static LinkRig* const rig = new LinkRig(FarEnd::kScripted, false);
  static auto* const list = new graphics::AnimationList;
  // Time passes between files, as the machine's guard against a stuck busy wait expects.
  rig->RunFor(platform::kMillisecond);
  rig->directory.Write("FRAMES.LST", std::vector<uint8_t>(data, data + size));
  uint16_t handle = kNotOpen;
  if (!graphics::ReadAnimationList(rig->files, {handle, "FRAMES.LST"}, *list)) Fail("a readable file was refused");
  if (handle != kNotOpen) Fail("the file was left open");
  std::vector<std::string> names;
  for (uint16_t i = 0; i < std::min<uint16_t>(list->count, graphics::kAnimationListSlots); ++i) {
    names.emplace_back(list->slots[i].begin(), list->slots[i].end());
  }
  if (list->count > graphics::kAnimationListSlots) Fail("more names than slots");
  if (names != Model(std::string(reinterpret_cast<const char*>(data), size))) Fail("names differ from the rules");
  return 0;
}
