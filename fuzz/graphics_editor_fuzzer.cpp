// The graphics editor on whatever a loaded set file holds, served whatever
// requests the PC writes. The input is a length L (2 bytes, little-endian),
// then L bytes that land at offset 0 of program memory as the start of a
// loaded data file, then requests of 14 bytes each (offsets 0-13 of the
// mailbox; the request marker is put behind each).
//
// Whatever the bytes, the editor must stay inside the data area and the
// character sets, serve a request or leave it whole, keep a directory that
// has an end, and change the number of entries only as a define or a kill
// says.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "board/game_console/graphics_editor.h"
#include "board/game_console/graphics_set.h"

namespace {

using board::EditorCommand;
using board::GraphicsEditor;
using board::GraphicsSet;
using board::kMemorySize;

constexpr size_t kRequestBytes = 14;
constexpr size_t kCharacterArea = GraphicsEditor::kMailboxAddress;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "graphics editor fuzzer: %s\n", what);
  std::abort();
}

struct Bench {
  std::array<uint8_t, kMemorySize> program{};
  std::array<uint8_t, kMemorySize> video{};
  std::array<uint8_t, kMemorySize> program_fill{};
  std::array<uint8_t, kMemorySize> video_fill{};
  GraphicsEditor editor{program, video};

  Bench() {
    for (size_t i = 0; i < kMemorySize; ++i) {
      program_fill[i] = static_cast<uint8_t>(i * 7 + 1);
      video_fill[i] = static_cast<uint8_t>(i * 13 + 2);
    }
  }
};

size_t Entries(const GraphicsSet& set) {
  return (set.EndOffset() - GraphicsSet::kDirectoryOffset) / GraphicsSet::kEntrySize;
}

board::EntryName NameIn(const uint8_t* bytes) {
  board::EntryName name;
  std::copy_n(bytes, name.size(), name.begin());
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static Bench* const bench = new Bench;
  if (size < 2) return 0;
  const size_t loaded = std::min<size_t>({size_t{data[0]} | size_t{data[1]} << 8, size - 2,
                                          GraphicsSet::kDataSize});
  bench->program = bench->program_fill;
  bench->video = bench->video_fill;
  GraphicsEditor& editor = bench->editor;
  editor.Start(0);
  // As a load between TransferBegin and TransferEnd leaves it.
  std::copy_n(data + 2, loaded, bench->program.begin());

  const GraphicsSet& set = editor.set();
  bool had_directory = set.HasDirectory();
  const uint8_t* requests = data + 2 + loaded;
  const size_t count = (size - 2 - loaded) / kRequestBytes;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* request = requests + i * kRequestBytes;
    uint8_t* mailbox = &bench->video[GraphicsEditor::kMailboxAddress];
    std::memcpy(mailbox, request, kRequestBytes);
    mailbox[14] = 0xAA;
    mailbox[15] = 0x55;
    const size_t entries = Entries(set);
    const auto code = static_cast<EditorCommand>(request[GraphicsEditor::kCode]);
    const bool named = set.Find(NameIn(request)).has_value();

    editor.Serve(static_cast<board::Nanos>(i));

    const bool served = mailbox[14] == 0x55 && mailbox[15] == 0xAA;
    if (!served && std::memcmp(mailbox, request, kRequestBytes) != 0) {
      Fail("a request left unserved was changed");
    }
    if (!served && !(mailbox[14] == 0xAA && mailbox[15] == 0x55)) Fail("the marker is neither");
    if (!std::equal(bench->program.begin() + GraphicsSet::kDataSize, bench->program.end(),
                    bench->program_fill.begin() + GraphicsSet::kDataSize)) {
      Fail("program memory changed above the data area");
    }
    if (!std::equal(bench->video.begin() + kCharacterArea + GraphicsEditor::kMailboxSize,
                    bench->video.end(), bench->video_fill.begin() + kCharacterArea + GraphicsEditor::kMailboxSize)) {
      Fail("video memory changed above the character sets");
    }
    if (had_directory && !set.HasDirectory()) Fail("the directory lost its end");
    had_directory = set.HasDirectory();
    if (!served || editor.in_transfer()) continue;
    size_t expected = entries;
    if (code == EditorCommand::kDefine && mailbox[0] == 0) ++expected;
    if (code == EditorCommand::kKill && named) --expected;
    if (Entries(set) != expected) Fail("the number of entries changed otherwise than asked");
  }
  return 0;
}
