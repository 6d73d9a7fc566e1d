// The BIOS services the program uses: the video service (set mode, set and
// read the cursor), the keyboard service (test for a key, read a key) and the
// timer interrupt, whose handler calls the user timer tick, vector 0x1C.
//
// Text video memory lies at segment 0xB000 in mode 7 and 0xB800 otherwise; the
// current mode is the data-area byte at 0040:0049, the cursor of page 0 the
// bytes at 0040:0050 (column, row).
// Not modelled: pages other than 0, scrolling and teletype output, graphics
// modes, shift states, the keyboard controller and IRQ 1 (keys arrive in the
// buffer from the terminal or the test).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/hardware/machine.h"
#include "platform/hardware/pic8259.h"

namespace platform {

// Whoever shows the text screen: told when the program takes it over.
class Display {
 public:
  virtual void VideoModeSet(uint8_t mode) = 0;

 protected:
  ~Display() = default;
};

// The keyboard behind the BIOS buffer: told each time the program has taken a
// key out, so that keys waiting on its side can move in.
class KeyboardListener {
 public:
  virtual void KeyTaken() = 0;

 protected:
  ~KeyboardListener() = default;
};

// Whoever types when no one sits at a terminal (a script): asked for keys
// each time the program looks for one and the buffer is empty, so that it
// sees the screen exactly as the program left it for the user.
class KeySource {
 public:
  // `program_waits`: the program waits for the key (a message, a field);
  // false: it looks and goes on (the main loop between status polls).
  virtual void KeysWanted(bool program_waits) = 0;

 protected:
  ~KeySource() = default;
};

class Bios {
 public:
  static constexpr uint16_t kDataSegment = 0x0040;
  static constexpr uint16_t kVideoModeOffset = 0x0049;
  static constexpr uint16_t kCursorOffset = 0x0050;
  static constexpr uint16_t kTickCountOffset = 0x006C;
  static constexpr uint16_t kMonoSegment = 0xB000;
  static constexpr uint16_t kColourSegment = 0xB800;
  static constexpr uint8_t kTimerVector = 0x08;
  static constexpr uint8_t kUserTickVector = 0x1C;
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  static constexpr int kCells = kRows * kColumns;
  static constexpr int kKeyBufferSize = 16;
  // While the program waits for a key, the PC sleeps through the timer for up
  // to this long in wall time.
  static constexpr Nanos kKeyWaitSlack = kSecond;

  // `video_mode` is the mode the PC was in before the program ran (7 or 3).
  Bios(Machine& machine, uint8_t video_mode);

  void SetDisplay(Display* display) { display_ = display; }
  void SetKeyboard(KeyboardListener* keyboard) { keyboard_ = keyboard; }
  void SetKeySource(KeySource* source) { key_source_ = source; }

  // INT 10h function 00h: set mode; clears the screen and homes the cursor.
  void SetVideoMode(uint8_t mode);
  // INT 10h function 02h and 03h, page 0.
  void SetCursorPosition(uint8_t row, uint8_t column);
  struct CursorPosition {
    uint8_t row;
    uint8_t column;
  };
  CursorPosition GetCursorPosition() const;
  uint8_t video_mode() const;
  // The text screen's cells, character and attribute, for whoever draws them.
  const uint8_t* TextCells();
  bool mode_set() const { return mode_set_; }

  // INT 16h function 00h: the next key code, waiting for one. Only a key ends
  // the wait, so in wall time the ticks need not wake the PC one by one: each
  // tick due before the key is handled, in order, before the key is returned.
  uint16_t ReadKey(CallSite where = CallSite::current());
  // INT 16h function 01h: the waiting key code, left in the buffer. A loop
  // that polls it without waiting is reported at `where`, the caller's place.
  std::optional<uint16_t> PeekKey(CallSite where = CallSite::current());
  // A key from the keyboard; false when the buffer is full (the key is lost).
  bool PushKey(uint16_t key_code);
  int KeysWaiting() const { return key_count_; }

 private:
  static void TimerInterrupt(void* self);
  static void EndOfInterrupt(void* self);
  static void DoNothing(void* self);

  Machine& machine_;
  Display* display_ = nullptr;
  KeyboardListener* keyboard_ = nullptr;
  KeySource* key_source_ = nullptr;
  bool mode_set_ = false;
  std::array<uint16_t, kKeyBufferSize> keys_{};
  int key_head_ = 0;
  int key_count_ = 0;
};

}  // namespace platform
