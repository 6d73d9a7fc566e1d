// The graphics editor that runs on the console, as the PC sees it through the
// editor mailbox: 16 bytes of video memory at 0x1FF0 that the PC writes a
// request into and reads the reply back from.
//
//   offset  request                                  reply
//   0-7     a name (Define: type letter, name 1-8)   Define, AnimationName and
//                                                     AnimationEntry: 0 the result;
//                                                     FirstEntry, NextEntry: 0-8 a
//                                                     directory entry; GetSetName:
//                                                     0-7 the set's name
//   8       AnimationEntry: the list position
//   9-11    Define: the three parameters
//   13      the command code
//   14-15   0xAA 0x55: a request                     0x55 0xAA: served
//
// The editor takes the console after a reset with its status bit (see
// board/game_console/game_console.h). It looks at the mailbox a moment after the PC has written
// there (Console::kServiceDelay, well inside the 32 zero bytes the PC sends
// behind every request before it reads the reply); when it finds a request it
// carries out the command, writes the result over the request and then puts
// the served marker in place of the request marker. The other bytes stay as
// the PC wrote them.
//
// An unknown code, and between TransferBegin and TransferEnd every code but
// those two, is left unserved. Between them the editor changes neither memory,
// so the PC can save or load the set; after TransferEnd it takes up the set as
// the memories then hold it.
//
// Not modelled: the editor's own screen and the joypads. The character that
// push and pop work on is the one under the editor's cursor, which only a
// select of a character set (or a test) moves.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "board/game_console/console_service.h"
#include "board/game_console/graphics_set.h"
#include "board/game_console/board_memory.h"

namespace board {

enum class EditorCommand : uint8_t {
  kTransferBegin = 0x00,
  kTransferEnd = 0x01,
  kFirstEntry = 0x02,
  kNextEntry = 0x03,
  kAnimationName = 0x04,
  kAnimationEntry = 0x05,
  kDefine = 0x06,
  kSelect = 0x07,
  kKill = 0x08,
  kGetSetName = 0x0A,
  kSetSetName = 0x0B,
  kPushChar = 0x0C,
  kPopChar = 0x0D,
};
inline constexpr size_t kEditorCodeCount = 0x0E;

// Misbehaviour on request, each for the next `requests` requests the editor
// finds: it serves them `delay` later than it would, never, or with the
// request marker left where the served marker belongs (the command carried
// out all the same).
struct EditorFaults {
  struct Late {
    int requests = 0;
    Nanos delay = 0;
  };
  Late late;
  int ignore = 0;
  int leave_marker = 0;

  void AnswerLate(Nanos delay, int requests = 1) { late = {requests, delay}; }
  void NeverAnswer(int requests = 1) { ignore = requests; }
  void LeaveMarker(int requests = 1) { leave_marker = requests; }
  void Clear() { *this = EditorFaults{}; }
};

struct EditorCounters {
  std::array<uint32_t, kEditorCodeCount> served{};  // by code
  uint32_t left_unserved = 0;  // unknown codes, and other codes within a transfer
  uint32_t ignored = 0;        // by EditorFaults::ignore

  uint32_t served_of(EditorCommand code) const { return served[static_cast<size_t>(code)]; }
  uint32_t total_served() const;
};

class GraphicsEditor final : public ConsoleService {
 public:
  static constexpr uint16_t kMailboxAddress = 0x1FF0;
  static constexpr size_t kMailboxSize = 16;
  static constexpr size_t kName = 0;
  static constexpr size_t kPosition = 8;
  static constexpr size_t kParameters = 9;
  static constexpr size_t kCode = 13;
  static constexpr size_t kMarker = 14;
  static constexpr std::array<uint8_t, 2> kRequestMarker = {0xAA, 0x55};
  static constexpr std::array<uint8_t, 2> kServedMarker = {0x55, 0xAA};
  // Characters the editor can keep on its stack for push and pop.
  static constexpr size_t kStackDepth = 16;
  // The last character is the mailbox: the cursor never goes there.
  static constexpr uint16_t kLastCharacter =
      GraphicsSet::kCharsetCount * GraphicsSet::kCharsetSize / GraphicsSet::kCharacterSize - 2;

  GraphicsEditor(std::span<uint8_t, kMemorySize> program, std::span<uint8_t, kMemorySize> video);

  MailboxArea mailbox() const override {
    return {.space = MemorySpace::kVideo, .address = kMailboxAddress, .length = kMailboxSize};
  }
  // The editor takes the console: it takes up the set in the memories, or
  // makes an empty one when they hold none.
  void Start(Nanos now) override;
  void Serve(Nanos now) override;
  Nanos NextLook() const override { return late_until_; }

  EditorFaults& faults() { return faults_; }
  const EditorCounters& counters() const { return counters_; }

  // The console's side, for tests and the board program.
  bool in_transfer() const { return in_transfer_; }
  bool has_selection() const { return has_selection_; }
  const EntryName& selection() const { return selection_; }
  uint16_t cursor_character() const { return cursor_character_; }
  void set_cursor_character(uint16_t character);
  size_t stacked_characters() const { return stack_depth_; }
  const GraphicsSet& set() const { return set_; }

 private:
  using Mailbox = std::span<uint8_t, kMailboxSize>;
  struct CommandRow {
    void (GraphicsEditor::*serve)(Mailbox);
    bool within_transfer;  // served between TransferBegin and TransferEnd
  };
  static const std::array<CommandRow, kEditorCodeCount> kCommandTable;

  Mailbox box() { return Mailbox(video_.subspan<kMailboxAddress, kMailboxSize>()); }
  bool HoldsRequest();
  bool PutOff(Nanos now);
  void TakeUpSet();
  std::span<uint8_t, GraphicsSet::kCharacterSize> CursorCharacter();

  void TransferBegin(Mailbox box);
  void TransferEnd(Mailbox box);
  void FirstEntry(Mailbox box);
  void NextEntry(Mailbox box);
  void ReplyEntry(Mailbox box);
  void AnimationName(Mailbox box);
  void AnimationEntry(Mailbox box);
  void Define(Mailbox box);
  void Select(Mailbox box);
  void Kill(Mailbox box);
  void GetSetName(Mailbox box);
  void SetSetName(Mailbox box);
  void PushChar(Mailbox box);
  void PopChar(Mailbox box);

  std::span<uint8_t, kMemorySize> video_;
  GraphicsSet set_;
  Nanos late_until_ = kNever;  // a request put off by EditorFaults::late
  bool in_transfer_ = false;
  uint32_t walk_ = GraphicsSet::kDirectoryOffset;  // the entry NextEntry moves on from
  bool has_animation_ = false;
  EntryName animation_{};  // the one AnimationEntry fills
  bool has_selection_ = false;
  EntryName selection_{};
  uint16_t cursor_character_ = 0;
  std::array<std::array<uint8_t, GraphicsSet::kCharacterSize>, kStackDepth> stack_{};
  size_t stack_depth_ = 0;
  EditorFaults faults_;
  EditorCounters counters_;
};

}  // namespace board
