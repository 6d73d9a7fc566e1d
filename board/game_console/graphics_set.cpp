/*
 * Edits a graphics set in place, with a directory growing up from the bottom of the data area and
 * structures packed down from its top. Nothing about the layout is cached: the directory's end and
 * the lowest structure are found anew by walking the entries, and IsEntry decides where each walk
 * stops. Define checks type, parameters, name and room before it writes a byte, so a refusal
 * leaves the set unchanged. Kill closes the gap among the structures first, while the directory
 * still describes them, and only then the gap in the directory.
 */
#include "board/game_console/graphics_set.h"

#include <algorithm>
#include <cstring>

namespace board {
namespace {

using Parameters = std::array<uint8_t, 3>;
constexpr uint8_t kBlank = ' ';

// What a definition of each type needs: the size of its structure, or nothing
// when its parameters make none.
struct TypeRule {
  uint8_t letter;
  std::optional<uint32_t> (*structure_size)(const Parameters&);
};

bool IsBlockSize(uint8_t size) { return size == 1 || size == 2; }

// A background or an object: block size, width and height, then a block
// number for each block.
std::optional<uint32_t> BlockMap(const Parameters& p) {
  if (!IsBlockSize(p[0]) || p[1] == 0 || p[2] == 0) return std::nullopt;
  // At most 3 + 255 * 255 = 65028, which cannot overflow; a map larger than the data area passes
  // here and fails in Define for want of room.
  return GraphicsSet::kStructureHeader + uint32_t{p[1]} * p[2];
}

constexpr uint32_t kNameSize = sizeof(EntryName);
constexpr uint32_t kPaletteColours = 16;
constexpr uint32_t kColoursPerPalette = 4;
constexpr uint8_t kTallSprite = 0x80;
constexpr uint8_t kSpriteNumberMask = 0x3F;

constexpr std::array<TypeRule, 6> kTypeRules = {{
    {'A',
     [](const Parameters& p) -> std::optional<uint32_t> {
       if ((p[0] != 'S' && p[0] != 'O') || p[1] == 0) return std::nullopt;
       // Ten names, for example, need 3 + 8 * 10 = 83 bytes.
       return GraphicsSet::kStructureHeader + kNameSize * p[1];
     }},
    {'B', BlockMap},
    {GraphicsSet::kCharsetType,
     [](const Parameters& p) -> std::optional<uint32_t> {
       if (p[0] >= GraphicsSet::kCharsetCount) return std::nullopt;
       // Zero means a valid definition without a structure, unlike nullopt, which makes Define
       // refuse it.
       return 0;
     }},
    {'O', BlockMap},
    {'P',
     [](const Parameters& p) -> std::optional<uint32_t> {
       // No parameter is refused here: with 0 palettes or 0 frames the 19 bytes of header and
       // colours remain. 4 palettes of 8 frames take 3 + 16 + 4 * 4 * 8 = 147.
       return GraphicsSet::kStructureHeader + kPaletteColours +
              kColoursPerPalette * uint32_t{p[0]} * p[1];
     }},
    {'S',
     [](const Parameters& p) -> std::optional<uint32_t> {
       // The two masks together cover 0xBF, so bit 6 is the one bit that gets a base sprite
       // refused.
       if ((p[0] & ~(kTallSprite | kSpriteNumberMask)) != 0 || p[1] == 0 || p[2] == 0) {
         return std::nullopt;
       }
       const uint32_t characters_per_block = (p[0] & kTallSprite) != 0 ? 2 : 1;
       // A base of 0x80 with width 2 and height 3 gives 3 + 2 * 3 * 2 = 15 bytes.
       return GraphicsSet::kStructureHeader + uint32_t{p[1]} * p[2] * characters_per_block;
     }},
}};

// Null for a letter without a rule. IsEntry relies on this too: 0xFF has no rule, so the end entry
// stops a walk.
const TypeRule* RuleOf(uint8_t letter) {
  for (const TypeRule& rule : kTypeRules) {
    if (rule.letter == letter) return &rule;
  }
  return nullptr;
}

}  // namespace

bool GraphicsSet::HasDirectory() const {
  const uint32_t end = EndOffset();
  return end < kDataSize && program_[end] == kEndType;
}

void GraphicsSet::MakeEmpty() {
  // Clears the name and the four reserved bytes together, so it must come before set_name.
  std::fill(program_.begin(), program_.begin() + kDirectoryOffset, 0);
  set_name(kNewSetName);
  // This one byte empties the directory, because walks stop at it; old entries behind it are no
  // longer reached.
  program_[kDirectoryOffset] = kEndType;
}

EntryName GraphicsSet::name() const {
  EntryName name;
  std::copy_n(program_.begin() + kNameOffset, name.size(), name.begin());
  return name;
}

void GraphicsSet::set_name(const EntryName& name) {
  std::ranges::copy(name, program_.begin() + kNameOffset);
}

bool GraphicsSet::IsEntry(uint32_t offset) const {
  // Must come first: it keeps the type and pointer reads below inside the data area.
  if (offset + kEntrySize > kDataSize) return false;
  const uint8_t type = TypeAt(offset);
  if (type == kCharsetType) return true;  // its pointer names a character set, whatever it holds
  // A structure ends the data at the most (an empty one at 0xD000).
  const uint16_t pointer = PointerAt(offset);
  // The lower bound is tested before the subtraction, which would otherwise wrap to a huge
  // unsigned value.
  return RuleOf(type) != nullptr && pointer >= kDataAddress && uint32_t{pointer} - kDataAddress <= kDataSize;
}

uint32_t GraphicsSet::EndOffset() const {
  uint32_t offset = kDirectoryOffset;
  while (IsEntry(offset)) offset += kEntrySize;
  return offset;
}

std::optional<uint32_t> GraphicsSet::Find(const EntryName& name) const {
  for (uint32_t offset = kDirectoryOffset; IsEntry(offset); offset += kEntrySize) {
    // All eight bytes count, blanks and letter case included. If a loaded set holds a name twice,
    // the first entry wins.
    if (std::equal(name.begin(), name.end(), program_.begin() + offset + kEntryName)) {
      return offset;
    }
  }
  return std::nullopt;
}

EntryName GraphicsSet::NameAt(uint32_t offset) const {
  EntryName name;
  std::copy_n(program_.begin() + offset + kEntryName, name.size(), name.begin());
  return name;
}

uint16_t GraphicsSet::PointerAt(uint32_t offset) const {
  // Low byte first: the bytes 0xF7, 0xCF give 0xCFF7.
  return static_cast<uint16_t>(program_[offset + kEntryPointer] |
                               program_[offset + kEntryPointer + 1] << 8);
}

void GraphicsSet::SetPointer(uint32_t offset, uint16_t pointer) {
  program_[offset + kEntryPointer] = static_cast<uint8_t>(pointer);
  program_[offset + kEntryPointer + 1] = static_cast<uint8_t>(pointer >> 8);
}

std::optional<uint32_t> GraphicsSet::StructureOffset(uint32_t entry) const {
  // A character set's pointer is a video memory address and must not be taken for a place in the
  // data.
  if (TypeAt(entry) == kCharsetType) return std::nullopt;
  const uint16_t pointer = PointerAt(entry);
  // Stricter than IsEntry by one address: 0xD000 is a valid entry pointer, but no byte of the data
  // lies there, so such an entry has no structure to move or measure.
  if (pointer < kDataAddress || uint32_t{pointer} - kDataAddress >= kDataSize) return std::nullopt;
  return uint32_t{pointer} - kDataAddress;
}

uint32_t GraphicsSet::DataBottom() const {
  uint32_t bottom = kDataSize;
  for (uint32_t offset = kDirectoryOffset; IsEntry(offset); offset += kEntrySize) {
    if (std::optional<uint32_t> start = StructureOffset(offset)) bottom = std::min(bottom, *start);
  }
  return bottom;
}

EditorResult GraphicsSet::Define(const Definition& definition) {
  const TypeRule* rule = RuleOf(definition.type);
  if (rule == nullptr) return EditorResult::kRefused;
  const std::optional<uint32_t> size = rule->structure_size(definition.parameters);
  if (!size) return EditorResult::kRefused;
  if (Find(definition.name)) return EditorResult::kNameInUse;

  const bool charset = definition.type == kCharsetType;
  // Meaningful for a character set only, where the rule has already held the number below 16, so
  // the largest address is 15 * 0x200 = 0x1E00.
  const uint16_t charset_address = static_cast<uint16_t>(definition.parameters[0] * kCharsetSize);
  if (charset) {
    for (uint32_t offset = kDirectoryOffset; IsEntry(offset); offset += kEntrySize) {
      if (TypeAt(offset) == kCharsetType && PointerAt(offset) == charset_address) {
        return EditorResult::kCharsetNamed;
      }
    }
  }
  // The new entry goes where the end entry is, the end entry behind it, and
  // the structure right below the lowest one; free room must stay between.
  const uint32_t end = EndOffset();
  const uint32_t bottom = DataBottom();
  // The extra byte is the new end type. In an empty set end is 12, so the directory would reach to
  // 24 and the largest structure is 20480 - 24 = 20456 bytes.
  const uint32_t directory_after = end + kEntrySize + 1;
  // The first comparison guards the unsigned subtraction in the second, as the pointers of a
  // damaged set can put bottom inside the directory.
  if (bottom < directory_after || bottom - directory_after < *size) return EditorResult::kNoRoom;

  const uint32_t start = bottom - *size;
  if (*size > 0) {
    // The parameters become the structure's header; SetAnimationEntry later reads the list's count
    // from its second byte.
    std::ranges::copy(definition.parameters, program_.begin() + start);
    const uint8_t fill = definition.type == 'A' ? kBlank : 0;
    std::fill(program_.begin() + start + kStructureHeader, program_.begin() + bottom, fill);
  }
  program_[end] = definition.type;
  std::ranges::copy(definition.name, program_.begin() + end + kEntryName);
  // A first background of 2 by 3 blocks takes 9 bytes, so it starts at 0x4FF7 and its pointer is
  // 0xCFF7.
  SetPointer(end, charset ? charset_address : static_cast<uint16_t>(kDataAddress + start));
  program_[end + kEntrySize] = kEndType;
  return EditorResult::kDone;
}

bool GraphicsSet::Kill(const EntryName& name) {
  const std::optional<uint32_t> entry = Find(name);
  if (!entry) return false;
  const uint32_t end = EndOffset();

  if (const std::optional<uint32_t> start = StructureOffset(*entry)) {
    // The structure reaches up to the next one above it, or to the top.
    uint32_t next = kDataSize;
    for (uint32_t offset = kDirectoryOffset; IsEntry(offset); offset += kEntrySize) {
      const std::optional<uint32_t> other = StructureOffset(offset);
      // The length comes from the neighbour's start, not from the type's rule, so the gap is
      // closed whatever the parameters in memory say.
      if (other && *other > *start) next = std::min(next, *other);
    }
    const uint32_t length = next - *start;
    const uint32_t bottom = DataBottom();
    // Structures that run into the directory (a damaged set) stay where they
    // are; the killed one's room is then simply left unused.
    if (bottom > end) {
      // Source and target may overlap, hence memmove. With structures at 0x4FF0 (killed) and
      // 0x4FE0, length is 0x10: the lower 0x10 bytes move to 0x4FF0 and their pointer goes from
      // 0xCFE0 to 0xCFF0.
      std::memmove(&program_[bottom + length], &program_[bottom], *start - bottom);
      for (uint32_t offset = kDirectoryOffset; IsEntry(offset); offset += kEntrySize) {
        const std::optional<uint32_t> other = StructureOffset(offset);
        if (other && *other < *start) {
          // Stays within the data area: the structure began below the killed one, so after the
          // shift it begins below `next`.
          SetPointer(offset, static_cast<uint16_t>(PointerAt(offset) + length));
        }
      }
    }
  }
  const uint32_t after = *entry + kEntrySize;
  // The killed entry must still be in place during the pointer walk above. For the last entry the
  // count is 0, and only the new end type is written.
  std::memmove(&program_[*entry], &program_[after], end - after);
  program_[end - kEntrySize] = kEndType;
  return true;
}

EditorResult GraphicsSet::SetAnimationEntry(const EntryName& animation, uint8_t position,
                                            const EntryName& entry) {
  const std::optional<uint32_t> found = Find(animation);
  if (!found || TypeAt(*found) != 'A') return EditorResult::kRefused;
  // A structure that lies over the directory (a damaged set) is not written.
  const std::optional<uint32_t> start = StructureOffset(*found);
  // The end type occupies the byte at EndOffset(), so a start equal to it is refused as well. The
  // header must fit before the count is read from it.
  if (!start || *start <= EndOffset() || *start + kStructureHeader > kDataSize) {
    return EditorResult::kRefused;
  }
  const uint8_t count = program_[*start + 1];
  const uint32_t slot = *start + kStructureHeader + kNameSize * position;
  // The count is a byte from memory and may promise more names than fit, so the slot is checked on
  // its own. Position 2 lies at start + 3 + 16. The entry's name is stored without looking it up
  // in the directory.
  if (position >= count || slot + kNameSize > kDataSize) return EditorResult::kRefused;
  std::ranges::copy(entry, program_.begin() + slot);
  return EditorResult::kDone;
}

}  // namespace board
