// quiv-set's readers of set files on arbitrary bytes, as name.VID and as
// name.DRW. The video reader must accept exactly what a plain model of its
// strict rules accepts, with the same memory; a set replaced in an accepted
// file must read back with that set and every other byte as it was; the
// directory listing must end with lines or a refusal, never past the data.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "set_tool/data_listing.h"
#include "set_tool/video_file.h"

namespace {

using set_tool::kSetVideoLength;

// The records whole and back to back, each inside video memory 0x0000-0x1FFF
// with bank 0-7 (bank 0 alone can reach it), up to a record of length 0 or
// the end of the file; later records land over earlier ones.
std::optional<std::vector<uint8_t>> Model(const uint8_t* file, std::size_t size) {
  std::vector<uint8_t> memory(kSetVideoLength, 0);
  std::size_t at = 0;
  while (at != size) {
    if (size - at < 6) return std::nullopt;
    const uint32_t bank = file[at] | file[at + 1] << 8;
    const uint32_t start = file[at + 2] | file[at + 3] << 8;
    const uint32_t length = file[at + 4] | file[at + 5] << 8;
    if (length == 0) break;
    const uint32_t address = bank * 0x2000 + start;
    if (bank > 7 || address + length > kSetVideoLength) return std::nullopt;
    if (size - at - 6 < length) return std::nullopt;
    std::copy_n(file + at + 6, length, memory.begin() + address);
    at += 6 + length;
  }
  return memory;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "set files fuzzer: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  static set_tool::VideoFile video;
  const bool ok = set_tool::ReadVideoFile(bytes, video);
  const std::optional<std::vector<uint8_t>> expected = Model(data, size);
  if (ok != expected.has_value()) Fail(ok ? "read a file the rules refuse" : "refused a file the rules accept");
  if (ok && !std::equal(video.memory.begin(), video.memory.end(), expected->begin())) Fail("the memory differs");

  if (ok) {
    std::array<uint8_t, set_tool::kCharacterSetLength> characters;
    for (std::size_t i = 0; i < characters.size(); ++i) characters[i] = static_cast<uint8_t>(i * 7 + size);
    const int set = size % 2 == 0 ? 0 : 1;
    const std::vector<uint8_t> replaced = set_tool::ReplaceCharacterSet(bytes, video, set, characters);
    static set_tool::VideoFile again;
    if (!set_tool::ReadVideoFile(replaced, again)) Fail("a replaced set made the file unreadable");
    for (std::size_t i = 0; i < kSetVideoLength; ++i) {
      const bool in_set = i / set_tool::kCharacterSetLength == static_cast<std::size_t>(set);
      const uint8_t want = in_set ? characters[i % set_tool::kCharacterSetLength] : video.memory[i];
      if (again.memory[i] != want) Fail("a replaced set reads back otherwise");
    }
    // Behind the records the file stays as it was.
    const std::size_t tail = size - video.records.end;
    if (!std::equal(bytes.end() - static_cast<std::ptrdiff_t>(tail), bytes.end(),
                    replaced.end() - static_cast<std::ptrdiff_t>(tail))) {
      Fail("what follows the records changed");
    }
  }

  const set_tool::DataListing listing = set_tool::ListDataFile(bytes);
  if (listing.ok == !listing.problem.empty()) Fail("a listing both refused and not");
  // An entry is 11 bytes of a 0x6000-byte block at most.
  if (listing.lines.size() > 0x6000 / 11) Fail("more entries than the data holds");
  return 0;
}
