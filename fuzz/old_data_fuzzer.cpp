// Old-format graphics data files of arbitrary content converted in the
// transfer buffer. The input is the file's data block, repeated to fill its
// 0x6000 bytes, so that a short input still reaches every part of the block.
// Each conversion must refuse or give exactly what a plain model of the
// conversion rules gives, never touch memory outside the block, write no file
// and leave the old file as it was.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "graphics/old_data_file.h"
#include "test_support/link_test_rig.h"

namespace {

using namespace board_link;
using namespace board_link::bench;

constexpr std::size_t kBlock = 0x6000;

uint16_t Word(const std::vector<uint8_t>& b, std::size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// The rules as they read: the directory from offset 12 in 11-byte entries to
// its 0xFF, at most 2233 of them; every pointer but a "C" one 0x1000 lower; the
// structures from the last such pointer moved down 0x1000, lowest byte first,
// if they start at least 0x2001 past the end entry and within the block, and
// no other such pointer lies below the last one or past the block. A set of
// character sets alone has no structures to move.
std::optional<std::vector<uint8_t>> Model(std::vector<uint8_t> block) {
  std::size_t end = 0;
  for (std::size_t entry = 0;; ++entry) {
    const std::size_t at = 12 + 11 * entry;
    if (block[at] == 0xFF) {
      end = at;
      break;
    }
    if (entry == 2233) return std::nullopt;
  }
  std::optional<uint16_t> last;
  uint16_t lowest = 0xFFFF;
  uint16_t highest = 0;
  for (std::size_t at = 12; at < end; at += 11) {
    if (block[at] == 'C') continue;
    const uint16_t pointer = Word(block, at + 9);
    last = pointer;
    lowest = std::min(lowest, pointer);
    highest = std::max(highest, pointer);
    block[at + 9] = static_cast<uint8_t>(pointer - 0x1000);
    block[at + 10] = static_cast<uint8_t>((pointer - 0x1000) >> 8);
  }
  if (last && *last < 0x8000) return std::nullopt;
  const std::size_t start = last ? *last - 0x8000 : kBlock;
  if (start < end + 0x2001 || start > kBlock) return std::nullopt;
  if (last && (lowest < *last || highest > 0xE000)) return std::nullopt;
  for (std::size_t i = start; i < kBlock; ++i) block[i - 0x1000] = block[i];
  block.resize(0x5000);
  return block;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "old data fuzzer: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static LinkRig* const rig = new LinkRig(FarEnd::kScripted, false);
  // Time passes between files, as the machine's guard against a stuck busy wait expects.
  rig->RunFor(platform::kMillisecond);
  std::vector<uint8_t> block(kBlock, 0x00);
  for (std::size_t i = 0; size != 0 && i < kBlock; ++i) block[i] = data[i % size];
  const std::vector<uint8_t> file = std::vector<uint8_t>{0x00, 0x00, 0x00, 0x80, 0x00, 0x60} + block;
  rig->directory.Write("OLD.DRW", file);

  uint16_t handle = kNotOpen;
  const bool ok = graphics::ConvertOldDataFile(rig->files, {handle, "OLD.DRW"}, rig->images.transfer_buffer());
  const std::optional<std::vector<uint8_t>> expected = Model(block);
  if (ok != expected.has_value()) Fail(ok ? "converted a file the rules refuse" : "refused a convertible file");
  const auto& converted = rig->images.transfer_buffer();
  if (ok && !std::equal(expected->begin(), expected->end(), converted.begin())) {
    Fail("the converted data differ from the rules");
  }
  if (rig->directory.List() != std::vector<std::string>{"OLD.DRW"}) Fail("the conversion wrote a file");
  if (rig->directory.Read("OLD.DRW") != file) Fail("the old file changed");
  if (handle != kNotOpen) Fail("the old file was left open");
  return 0;
}
