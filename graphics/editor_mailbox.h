// The graphics editor's mailbox: 16 bytes of the board's video memory at
// 0x1FF0. The PC writes a request (a command code, its arguments and the
// request marker 0xAA 0x55), the editor carries it out and answers by putting
// the serviced marker 0x55 0xAA in its place; the PC reads the block back.
//
// Request, by offset:
//   0-7   name argument, blank-filled (Define: the type letter at 0, the name at 1-8)
//   8     AnimationEntry: the list position (Define: the name's last character)
//   9-11  the three parameters of Define
//   12    reserved, always 0x00
//   13    the command code
//   14-15 the request marker 0xAA 0x55
// Reply, by offset:
//   0     the result of Define, AnimationName and AnimationEntry (0 = done)
//   0-8   a directory entry for FirstEntry and NextEntry (type 0xFF ends it)
//   0-7   the set's name for GetSetName
//   14-15 the serviced marker 0x55 0xAA
//
// A command sets only its own fields; every other byte keeps what the command
// before it left, and all 16 bytes go out each time.
#pragma once

#include <array>
#include <cstdint>

#include "console/tick_timer.h"
#include "link/board_protocol.h"
#include "link/serial_port.h"

namespace graphics {

inline constexpr uint16_t kEditorMailboxAddress = 0x1FF0;
inline constexpr uint16_t kEditorMailboxSize = 16;

// What the graphics editor's commands show when the mailbox exchange fails.
inline constexpr char kCantTalkToBoard[] = "Can't talk to the debugger board.  Please reset the Nintendo.";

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
  // 0x09 is never sent.
  kGetSetName = 0x0A,
  kSetSetName = 0x0B,
  kPushChar = 0x0C,
  kPopChar = 0x0D,
};

// Offsets in the request and the reply.
inline constexpr uint16_t kNameField = 0;
inline constexpr uint16_t kDefineNameField = 1;
inline constexpr uint16_t kPositionField = 8;
inline constexpr uint16_t kFirstParameter = 9;
inline constexpr uint16_t kSecondParameter = 10;
inline constexpr uint16_t kThirdParameter = 11;
inline constexpr uint16_t kCommandField = 13;
inline constexpr uint16_t kMarkerField = 14;
inline constexpr uint16_t kResultField = 0;

inline constexpr uint8_t kRequestMarker[2] = {0xAA, 0x55};
inline constexpr uint8_t kServicedMarker[2] = {0x55, 0xAA};
// Behind an acknowledged request, so that the editor's line is flushed.
inline constexpr uint16_t kTrailingZeros = 0x20;
inline constexpr uint16_t kEditorPauseTicks = 9;

using MailboxBlock = std::array<uint8_t, kEditorMailboxSize>;

class EditorMailbox {
 public:
  EditorMailbox(board_link::BoardProtocol& protocol, board_link::SerialPort& serial, console::TickTimer& ticks)
      : protocol_(protocol), serial_(serial), ticks_(ticks) {}

  // One command with a pause of 9 ticks between write and read. True when the
  // write was acknowledged, the reply's checksum matched and it carries the
  // serviced marker; a true result says nothing of the command's own success.
  bool EditorExchange(EditorCommand code);
  // The same without the pause, for the directory's FirstEntry and NextEntry.
  bool EditorExchangeNoPause(EditorCommand code);

  // Each caller fills the fields of its command here, and reads the reply only after a true result.
  MailboxBlock EditorRequest = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kRequestMarker[0], kRequestMarker[1]};
  MailboxBlock EditorReply{};

 private:
  bool Exchange(EditorCommand code, uint16_t pause_ticks);
  // A time-out is repeated once after a resynchronisation, a refusal is not.
  bool WriteEditorMailbox();
  // No resynchronisation and no repeat.
  bool ReadEditorMailbox();

  board_link::BoardProtocol& protocol_;
  board_link::SerialPort& serial_;
  console::TickTimer& ticks_;
};

}  // namespace graphics
