/*
 * Serves the commands the PC writes into a 16-byte mailbox in video memory. Serve() checks for the
 * request marker, applies the requested faults, looks the code up in a table and runs its handler,
 * which reads its arguments from the mailbox and writes any reply over them. Handlers share a
 * directory position, a current animation, a selection and a cursor, so some commands build on
 * earlier ones: AnimationEntry is refused until AnimationName has found an animation. Start() and
 * the end of a transfer drop the position, animation and selection.
 */
#include "board/game_console/graphics_editor.h"

#include <algorithm>

namespace board {
namespace {

constexpr uint8_t kBlank = ' ';

// Copies the name out, so a handler can then overwrite the mailbox bytes it came from. `bytes`
// must hold at least a whole name; anything behind it is ignored.
EntryName NameIn(std::span<const uint8_t> bytes) {
  EntryName name;
  std::copy_n(bytes.begin(), name.size(), name.begin());
  return name;
}

}  // namespace

// Counts requests whose served marker was withheld too, but not ignored or unserved ones.
uint32_t EditorCounters::total_served() const {
  uint32_t total = 0;
  for (uint32_t count : served) total += count;
  return total;
}

// By code; 0x09 is no command.
const std::array<GraphicsEditor::CommandRow, kEditorCodeCount> GraphicsEditor::kCommandTable = {{
    {&GraphicsEditor::TransferBegin, true},    // 0x00
    {&GraphicsEditor::TransferEnd, true},      // 0x01
    {&GraphicsEditor::FirstEntry, false},      // 0x02
    {&GraphicsEditor::NextEntry, false},       // 0x03
    {&GraphicsEditor::AnimationName, false},   // 0x04
    {&GraphicsEditor::AnimationEntry, false},  // 0x05
    {&GraphicsEditor::Define, false},          // 0x06
    {&GraphicsEditor::Select, false},          // 0x07
    {&GraphicsEditor::Kill, false},            // 0x08
    {nullptr, false},                          // 0x09
    {&GraphicsEditor::GetSetName, false},      // 0x0A
    {&GraphicsEditor::SetSetName, false},      // 0x0B
    {&GraphicsEditor::PushChar, false},        // 0x0C
    {&GraphicsEditor::PopChar, false},         // 0x0D
}};

GraphicsEditor::GraphicsEditor(std::span<uint8_t, kMemorySize> program,
                               std::span<uint8_t, kMemorySize> video)
    : video_(video), set_(program) {}

// Faults and counters are left alone, so they carry over a console reset.
void GraphicsEditor::Start(Nanos) {
  in_transfer_ = false;
  late_until_ = kNever;
  cursor_character_ = 0;
  stack_depth_ = 0;
  if (!set_.HasDirectory()) set_.MakeEmpty();
  TakeUpSet();
}

void GraphicsEditor::set_cursor_character(uint16_t character) {
  cursor_character_ = std::min(character, kLastCharacter);
}

bool GraphicsEditor::HoldsRequest() {
  Mailbox mailbox = box();
  return std::equal(kRequestMarker.begin(), kRequestMarker.end(), mailbox.begin() + kMarker);
}

// A late answer puts the request off; the console comes back at the time
// the editor asked for, and the look after that time goes on as usual.
bool GraphicsEditor::PutOff(Nanos now) {
  // With a delay of 10 ms and a request found at 100 ms, looks before 110 ms return true; the one
  // at 110 ms clears the time and returns false. Returning here, before the count below is tested,
  // keeps one request from being put off twice when more late ones are due.
  if (late_until_ != kNever) {
    if (now < late_until_) return true;
    late_until_ = kNever;
    return false;
  }
  if (faults_.late.requests <= 0) return false;
  --faults_.late.requests;
  late_until_ = now + faults_.late.delay;
  return true;
}

void GraphicsEditor::Serve(Nanos now) {
  if (!HoldsRequest()) {
    // Otherwise NextLook() would keep reporting the time of a request that is gone.
    late_until_ = kNever;
    return;
  }
  if (PutOff(now)) return;
  if (faults_.ignore > 0) {
    --faults_.ignore;
    ++counters_.ignored;
    return;
  }
  Mailbox mailbox = box();
  const uint8_t code = mailbox[kCode];
  // The range test must come first, as it guards the table index.
  const bool known = code < kEditorCodeCount && kCommandTable[code].serve != nullptr;
  if (!known || (in_transfer_ && !kCommandTable[code].within_transfer)) {
    ++counters_.left_unserved;
    return;
  }
  (this->*kCommandTable[code].serve)(mailbox);
  ++counters_.served[code];
  if (faults_.leave_marker > 0) {
    --faults_.leave_marker;
    return;
  }
  // This comes last, so the reply is complete when the marker appears; it also stops a later look
  // from running the command again.
  std::ranges::copy(kServedMarker, mailbox.begin() + kMarker);
}

// What the editor knew of the set before (the walk, the selection, the
// animation being listed) no longer holds.
void GraphicsEditor::TakeUpSet() {
  walk_ = GraphicsSet::kDirectoryOffset;
  has_animation_ = false;
  has_selection_ = false;
}

std::span<uint8_t, GraphicsSet::kCharacterSize> GraphicsEditor::CursorCharacter() {
  return std::span<uint8_t, GraphicsSet::kCharacterSize>(
      video_.subspan(size_t{cursor_character_} * GraphicsSet::kCharacterSize,
                     GraphicsSet::kCharacterSize));
}

void GraphicsEditor::TransferBegin(Mailbox) { in_transfer_ = true; }

void GraphicsEditor::TransferEnd(Mailbox) {
  in_transfer_ = false;
  TakeUpSet();
}

void GraphicsEditor::FirstEntry(Mailbox box) {
  walk_ = GraphicsSet::kDirectoryOffset;
  ReplyEntry(box);
}

void GraphicsEditor::NextEntry(Mailbox box) {
  // At the end the position stays put, so repeated calls keep giving the end reply.
  if (set_.IsEntry(walk_)) walk_ += GraphicsSet::kEntrySize;
  ReplyEntry(box);
}

void GraphicsEditor::ReplyEntry(Mailbox box) {
  if (!set_.IsEntry(walk_)) {
    box[0] = GraphicsSet::kEndType;
    std::fill_n(box.begin() + 1, sizeof(EntryName), kBlank);
    return;
  }
  box[0] = set_.TypeAt(walk_);
  std::ranges::copy(set_.NameAt(walk_), box.begin() + 1);
}

void GraphicsEditor::AnimationName(Mailbox box) {
  const EntryName name = NameIn(box.subspan<kName>());
  const std::optional<uint32_t> entry = set_.Find(name);
  // A failed lookup also drops the animation chosen before.
  has_animation_ = entry && set_.TypeAt(*entry) == 'A';
  animation_ = name;
  box[0] = static_cast<uint8_t>(has_animation_ ? EditorResult::kDone : EditorResult::kRefused);
}

void GraphicsEditor::AnimationEntry(Mailbox box) {
  const EditorResult result =
      has_animation_ ? set_.SetAnimationEntry(animation_, box[kPosition], NameIn(box.subspan<kName>()))
                     : EditorResult::kRefused;
  box[0] = static_cast<uint8_t>(result);
}

void GraphicsEditor::Define(Mailbox box) {
  // The type letter takes byte 0, which moves the name to bytes 1-8.
  Definition definition{.type = box[0], .name = NameIn(box.subspan<1>())};
  std::copy_n(box.begin() + kParameters, definition.parameters.size(),
              definition.parameters.begin());
  box[0] = static_cast<uint8_t>(set_.Define(definition));
}

// Selecting a character set puts the cursor on its first character.
void GraphicsEditor::Select(Mailbox box) {
  const EntryName name = NameIn(box.subspan<kName>());
  const std::optional<uint32_t> entry = set_.Find(name);
  has_selection_ = entry.has_value();
  selection_ = name;
  if (entry && set_.TypeAt(*entry) == GraphicsSet::kCharsetType) {
    // The division rounds a pointer inside a set down to that set; the remainder wraps a quotient
    // of kCharsetCount to set 0.
    const uint32_t charset = set_.PointerAt(*entry) / GraphicsSet::kCharsetSize % GraphicsSet::kCharsetCount;
    set_cursor_character(
        static_cast<uint16_t>(charset * GraphicsSet::kCharsetSize / GraphicsSet::kCharacterSize));
  }
}

void GraphicsEditor::Kill(Mailbox box) {
  const EntryName name = NameIn(box.subspan<kName>());
  if (!set_.Kill(name)) return;
  // The selection and animation are remembered by name, so a killed entry must be forgotten here.
  if (has_selection_ && selection_ == name) has_selection_ = false;
  if (has_animation_ && animation_ == name) has_animation_ = false;
}

void GraphicsEditor::GetSetName(Mailbox box) { std::ranges::copy(set_.name(), box.begin() + kName); }

void GraphicsEditor::SetSetName(Mailbox box) { set_.set_name(NameIn(box.subspan<kName>())); }

void GraphicsEditor::PushChar(Mailbox) {
  // A push on a full stack is dropped, yet Serve() still marks it served.
  if (stack_depth_ == kStackDepth) return;
  std::ranges::copy(CursorCharacter(), stack_[stack_depth_++].begin());
}

void GraphicsEditor::PopChar(Mailbox) {
  if (stack_depth_ == 0) return;
  // Writes to wherever the cursor is now, which a Select since the push may have moved.
  std::ranges::copy(stack_[--stack_depth_], CursorCharacter().begin());
}

}  // namespace board
