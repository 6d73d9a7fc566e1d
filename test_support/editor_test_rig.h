// For tests of the graphics editor host: the simulated board behind a cable
// whose editor mailbox the test serves, and a small scripted editor that
// serves it with a directory, results and a set name of the test's choosing.
//
// The hook runs as soon as a write has stored a request (the request marker
// at 0x1FFE) and the board waits for its next command, so an exchange without
// a pause finds its reply in place. The hook edits the 16 bytes in place and
// says whether to put the serviced marker there.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "board/board.h"
#include "graphics/editor_mailbox.h"
#include "console/tick_timer.h"
#include "link/board_protocol.h"
#include "test_support/link_test_rig.h"
#include "link/serial_port.h"
#include "platform/serial/board_line.h"
#include "platform/pc/pc.h"
#include "platform/hardware/serial_line.h"

namespace graphics::test {

using EditorHook = std::function<bool(MailboxBlock& mailbox)>;

class EditorServedLine final : public platform::SerialLine, platform::ArrivalListener {
 public:
  EditorServedLine() { board_line_.SetArrivalListener(this); }

  void set_hook(EditorHook hook) { hook_ = std::move(hook); }
  platform::BoardLine& board_line() { return board_line_; }
  const platform::BoardLine& board_line() const { return board_line_; }
  board::Board& board() { return board_line_.board(); }

  void Configure(const platform::LineSettings& settings) override { board_line_.Configure(settings); }
  void Send(uint8_t byte, platform::Nanos now) override {
    board_line_.Send(byte, now);
    Serve();
  }
  platform::Nanos NextArrival() const override { return board_line_.NextArrival(); }
  uint8_t TakeArrival() override { return board_line_.TakeArrival(); }

 private:
  void ArrivalsChanged() override { NotifyArrivals(); }
  void Serve() {
    // Once for each write the board has stored, once it waits for the next command.
    const uint32_t stored = board().counters().writes_stored;
    if (!hook_ || stored == last_served_write_ || !board().waiting_for_command()) return;
    auto video = board().video_memory();
    uint8_t* mailbox = &video[kEditorMailboxAddress];
    if (mailbox[kMarkerField] != kRequestMarker[0] || mailbox[kMarkerField + 1] != kRequestMarker[1]) return;
    last_served_write_ = stored;
    MailboxBlock block;
    std::copy_n(mailbox, kEditorMailboxSize, block.begin());
    if (!hook_(block)) return;  // the request stays, marker and all
    block[kMarkerField] = kServicedMarker[0];
    block[kMarkerField + 1] = kServicedMarker[1];
    std::copy_n(block.begin(), kEditorMailboxSize, mailbox);
  }

  platform::BoardLine board_line_;
  EditorHook hook_;
  uint32_t last_served_write_ = 0;
};

// A directory entry as the editor sends it.
inline std::array<uint8_t, 9> Entry(char type, const std::string& name) {
  std::array<uint8_t, 9> entry;
  entry.fill(' ');
  entry[0] = static_cast<uint8_t>(type);
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 8), entry.begin() + 1);
  return entry;
}

inline std::string NameOf(const MailboxBlock& block, std::size_t offset = kNameField) {
  return std::string(block.begin() + offset, block.begin() + offset + 8);
}

// An editor with a directory the test sets, as the PC relies on it.
struct ScriptedEditor {
  std::vector<std::array<uint8_t, 9>> directory;
  // Every request served or not, in order.
  std::vector<MailboxBlock> requests;
  uint8_t define_result = 0;
  uint8_t animation_result = 0;
  std::string set_name = "        ";
  // The next `unserved` requests are left with their marker: an editor too late or gone.
  int unserved = 0;
  // Or those requests this says to leave.
  std::function<bool(const MailboxBlock& request)> leave_marker;
  // Served entries of the directory; FirstEntry starts again.
  std::size_t next_entry = 0;

  std::vector<EditorCommand> Commands() const {
    std::vector<EditorCommand> codes;
    for (const MailboxBlock& r : requests) codes.push_back(static_cast<EditorCommand>(r[kCommandField]));
    return codes;
  }
  // The requests of one command.
  std::vector<MailboxBlock> RequestsOf(EditorCommand code) const {
    std::vector<MailboxBlock> found;
    for (const MailboxBlock& r : requests) {
      if (r[kCommandField] == static_cast<uint8_t>(code)) found.push_back(r);
    }
    return found;
  }

  bool Serve(MailboxBlock& mailbox) {
    requests.push_back(mailbox);
    if (unserved > 0) {
      --unserved;
      return false;
    }
    if (leave_marker && leave_marker(mailbox)) return false;
    switch (static_cast<EditorCommand>(mailbox[kCommandField])) {
      case EditorCommand::kFirstEntry:
        next_entry = 0;
        [[fallthrough]];
      case EditorCommand::kNextEntry: {
        std::array<uint8_t, 9> entry;
        entry.fill(0xFF);
        if (next_entry < directory.size()) entry = directory[next_entry++];
        std::copy(entry.begin(), entry.end(), mailbox.begin());
        break;
      }
      case EditorCommand::kDefine: {
        const std::array<uint8_t, 9> defined = [&] {
          std::array<uint8_t, 9> e;
          std::copy_n(mailbox.begin(), 9, e.begin());
          return e;
        }();
        mailbox[kResultField] = define_result;
        if (define_result == 0) directory.push_back(defined);
        break;
      }
      case EditorCommand::kAnimationName:
      case EditorCommand::kAnimationEntry:
        mailbox[kResultField] = animation_result;
        break;
      case EditorCommand::kKill: {
        const std::string name = NameOf(mailbox);
        std::erase_if(directory, [&](const auto& e) { return std::string(e.begin() + 1, e.end()) == name; });
        break;
      }
      case EditorCommand::kGetSetName:
        std::copy_n(set_name.begin(), 8, mailbox.begin());
        break;
      case EditorCommand::kSetSetName:
        set_name = NameOf(mailbox);
        break;
      default:
        break;
    }
    return true;
  }

  EditorHook Hook() {
    return [this](MailboxBlock& mailbox) { return Serve(mailbox); };
  }
};

// A PC in virtual time with the served board on COM1 and the mailbox on top:
// each exchange runs virtual time by itself.
struct MailboxRig {
  MailboxRig() : pc(clock, board_link::bench::PcSettingsWith(&line, directory.path().c_str())) {
    line.board_line().set_recording(true);
    ticks.InstallTickHook();
    serial.SerialOpen(board_link::bench::kCom1, board_link::bench::kCom1Irq);
  }

  board::Board& board() { return line.board(); }
  std::vector<uint8_t> ToBoard() const { return board_link::bench::BytesOneWay(line.board_line(), true); }
  std::vector<uint8_t> FromBoard() const { return board_link::bench::BytesOneWay(line.board_line(), false); }
  std::vector<platform::Nanos> ToBoardTimes() const { return board_link::bench::ToBoardTimes(line.board_line()); }
  void ClearTraffic() { line.board_line().ClearTraffic(); }
  // Lets virtual time pass, every device event and interrupt handled on the way.
  void RunFor(platform::Nanos duration) {
    const platform::Nanos until = pc.machine.Now() + duration;
    while (pc.machine.NextDue() <= until) pc.machine.WaitForInterrupt();
    clock.SleepUntil(until);
  }

  board_link::bench::BoundedClock clock;
  board_link::bench::TemporaryDirectory directory;
  EditorServedLine line;
  platform::Pc pc;
  console::TickTimer ticks{pc};
  board_link::SerialPort serial{pc, ticks};
  board_link::BoardProtocol protocol{serial};
  EditorMailbox mailbox{protocol, serial, ticks};
};

}  // namespace graphics::test
