// The graphics set as the graphics editor keeps it in the board's memories,
// in the layout of the set files (name.VID holds video memory 0x0000-0x1FFF,
// name.DRW program memory 0x0000-0x4FFF), so that a set saved and loaded back
// is the same set.
//
// Video memory 0x0000-0x1FFF: 16 character sets of 32 characters, 16 bytes a
// character (0x200 bytes a set). Its last character, 0x1FF0-0x1FFF, is the
// editor mailbox, so the editor never stores a character there.
//
// Program memory 0x0000-0x4FFF, the set's data:
//
//   0x0000   8   the set's name, blank-filled
//   0x0008   4   reserved, 0
//   0x000C       the directory: 11-byte entries, ended by a type byte 0xFF
//                  +0  1  type letter: A B C O P S
//                  +1  8  name, blank-filled
//                  +9  2  pointer, little-endian
//   ...          free
//   ...-0x4FFF   the entries' structures, packed down from the top: each new
//                entry's lies below those of the entries before it
//
// A pointer is an address as the console sees the data: offset 0 is 0x8000,
// the end of the data 0xD000. A character set ("C") has no structure; its
// pointer is the video memory address of its set, n * 0x200.
//
// The structures, each beginning with the three parameters of its definition:
//
//   A  kind ("S" or "O"), count, frequency; then count names of 8 characters,
//      blank until the list entries fill them
//   B  block size, width, height; then width * height block numbers
//   O  block size, width, height; then width * height block numbers
//   P  palettes, frames, frequency; then 16 colours (the four palettes), then
//      palettes * frames * 4 colours of the blink
//   S  base sprite (bit 7: blocks of 1 by 2), width, height; then
//      width * height characters, twice as many for blocks of 1 by 2
//
// What the editor finds in the memories is taken as it is: every walk, look-up
// and move stays inside the data area whatever the bytes say.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "board/game_console/board_memory.h"

namespace board {

using EntryName = std::array<uint8_t, 8>;

// Result numbers of a definition and of the animation commands.
enum class EditorResult : uint8_t {
  kDone = 0,
  kNoRoom = 1,         // the entry and its structure do not fit in the data area
  kNameInUse = 2,      // another entry has this name
  kCharsetNamed = 3,   // another "C" entry names this character set
  kRefused = 4,        // a type, parameter, name or position the editor cannot use
};

// What a definition asks for: the type letter, the name and three parameters.
struct Definition {
  uint8_t type = 0;
  EntryName name{};
  std::array<uint8_t, 3> parameters{};
};

class GraphicsSet {
 public:
  static constexpr uint32_t kNameOffset = 0x0000;
  static constexpr uint32_t kDirectoryOffset = 0x000C;
  static constexpr uint32_t kEntrySize = 11;
  static constexpr uint32_t kEntryName = 1;
  static constexpr uint32_t kEntryPointer = 9;
  static constexpr uint32_t kDataSize = 0x5000;
  static constexpr uint16_t kDataAddress = 0x8000;  // the console's address of offset 0
  static constexpr uint8_t kEndType = 0xFF;
  static constexpr uint8_t kCharsetType = 'C';
  static constexpr uint32_t kCharsetSize = 0x200;
  static constexpr uint32_t kCharsetCount = 16;
  static constexpr uint32_t kCharacterSize = 16;
  static constexpr uint32_t kStructureHeader = 3;
  // The name of a set that nobody has named yet.
  static constexpr EntryName kNewSetName = {'U', 'N', 'T', 'I', 'T', 'L', 'E', 'D'};

  explicit GraphicsSet(std::span<uint8_t, kMemorySize> program) : program_(program) {}

  // Whether the directory ends inside the data area: a set some editor left.
  bool HasDirectory() const;
  // An empty set named kNewSetName; the rest of the data area is left as it is.
  void MakeEmpty();

  EntryName name() const;
  void set_name(const EntryName& name);

  // The directory, entry by entry: each entry's offset in program memory. An
  // offset holds an entry when the whole entry lies inside the data area and
  // is one the editor could have made: a type letter it defines, and but for
  // a "C" entry a pointer into the data (0x8000-0xD000).
  // The first offset that holds none is the end, its type 0xFF or not: a
  // directory whose end entry was lost ends where its entries do, not
  // hundreds of slots of free room later.
  bool IsEntry(uint32_t offset) const;
  uint32_t EndOffset() const;
  std::optional<uint32_t> Find(const EntryName& name) const;
  uint8_t TypeAt(uint32_t offset) const { return program_[offset]; }
  EntryName NameAt(uint32_t offset) const;
  uint16_t PointerAt(uint32_t offset) const;

  EditorResult Define(const Definition& definition);
  // Removes the entry and its structure; the structures below it move up into
  // the room it leaves. False when no entry has the name.
  bool Kill(const EntryName& name);

  // The animation named `animation`, list position `position`, names `entry`.
  EditorResult SetAnimationEntry(const EntryName& animation, uint8_t position,
                                 const EntryName& entry);

 private:
  // Offset of an entry's structure, when its pointer lies inside the data area.
  std::optional<uint32_t> StructureOffset(uint32_t entry) const;
  // Lowest structure offset, kDataSize when there is none.
  uint32_t DataBottom() const;
  void SetPointer(uint32_t offset, uint16_t pointer);

  std::span<uint8_t, kMemorySize> program_;
};

}  // namespace board
