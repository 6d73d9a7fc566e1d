// Uploads of arbitrary memory image files into both memories of the simulated
// board. Each upload must end, report what the record rules say, and leave the
// board's memory changed exactly where the valid records said, compared with a
// plain model of those rules written apart from the upload.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "test_support/link_test_rig.h"

namespace {

using namespace board_link;
using namespace board_link::bench;

struct Expected {
  bool ok;
  std::vector<uint8_t> memory;
};

// The record rules, read straight off the file: a header cut short ends the
// upload well, a broken limit fails it, a record of length 0 or short of data
// ends it after what is there.
Expected Model(const uint8_t* file, std::size_t size, const MemoryLayout& layout, std::vector<uint8_t> memory) {
  std::size_t at = 0;
  for (;;) {
    if (size - at < kRecordHeaderSize) return {true, memory};
    const auto word = [&](std::size_t offset) { return uint32_t{file[at + offset]} | uint32_t{file[at + offset + 1]} << 8; };
    const uint32_t bank = word(0);
    const uint32_t start = word(2);
    const uint32_t length = word(4);
    at += kRecordHeaderSize;
    const uint32_t address = bank * layout.bank_size + start;
    if (bank > layout.highest_bank || address > 0xFFFF || address + length > 0x10000) return {false, memory};
    const std::size_t present = std::min<std::size_t>(length, size - at);
    for (std::size_t i = 0; i < present; ++i) memory[address + i] = file[at + i];
    at += present;
    if (length == 0 || present < length) return {true, memory};
  }
}

std::vector<uint8_t> Snapshot(board::Board& board, board::MemorySpace space) {
  const auto memory = board.memory(space);
  return std::vector<uint8_t>(memory.begin(), memory.end());
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "upload fuzzer: %s\n", what);
  std::abort();
}

// One PC and board for every input: an upload leaves the board waiting for a
// command, and its memories are filled afresh each time.
struct Bench {
  LinkRig rig;
  std::vector<uint8_t> program_fill = Pattern(board::kMemorySize, 1);
  std::vector<uint8_t> video_fill = Pattern(board::kMemorySize, 2);
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static Bench* const bench = [] {
    auto* b = new Bench;
    b->rig.board_line.set_recording(false);
    return b;
  }();
  LinkRig& rig = bench->rig;
  // Memory that is not zero, so that a block of zeros written where it should not be shows.
  std::copy(bench->program_fill.begin(), bench->program_fill.end(), rig.board().program_memory().begin());
  std::copy(bench->video_fill.begin(), bench->video_fill.end(), rig.board().video_memory().begin());
  rig.directory.Write("IMAGE.PRG", std::vector<uint8_t>(data, data + size));

  struct Target {
    const MemoryLayout& layout;
    board::MemorySpace space;
    bool (MemoryImageFile::*upload)(FileRecord);
  };
  const Target targets[] = {
      {kProgramMemory, board::MemorySpace::kProgram, &MemoryImageFile::UploadProgramImage},
      {kVideoMemory, board::MemorySpace::kVideo, &MemoryImageFile::UploadVideoImage},
  };
  for (const Target& target : targets) {
    const Expected expected = Model(data, size, target.layout, Snapshot(rig.board(), target.space));
    const board::MemorySpace other_space =
        target.space == board::MemorySpace::kProgram ? board::MemorySpace::kVideo : board::MemorySpace::kProgram;
    const std::vector<uint8_t> other = Snapshot(rig.board(), other_space);
    // Every byte of the file at line rate, with room for the header and reply of each block.
    rig.clock.set_limit(rig.Now() + platform::kSecond + static_cast<Nanos>(size) * 4 * kChar);
    uint16_t handle = kNotOpen;
    bool ok = false;
    try {
      ok = (rig.images.*target.upload)(FileRecord{handle, "IMAGE.PRG"});
    } catch (const VirtualTimeLimit&) {
      Fail("the upload did not end in time");
    }
    if (ok != expected.ok) Fail(ok ? "succeeded where a record breaks a limit" : "failed on a valid file");
    if (Snapshot(rig.board(), target.space) != expected.memory) Fail("board memory differs from the records");
    if (Snapshot(rig.board(), other_space) != other) Fail("the other memory changed");
    if (handle != kNotOpen) Fail("the file was left open");
    if (!rig.board().waiting_for_command()) Fail("a frame was left unfinished");
  }
  return 0;
}
