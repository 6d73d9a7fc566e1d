// Row 24 as the prompt line: progress texts, messages that wait for a key, and
// typed answers in an input field (a text, a file name, a decimal number).
// Nothing here saves or restores the screen: each dialog brackets itself with
// SaveScreen and RestoreScreen, which brings back the function-key bar.
#pragma once

#include <cstdint>

#include "console/beeper.h"
#include "console/input_field.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/screen_layout.h"

namespace console {

inline constexpr char kPressAKey[] = "  Press a key...";
inline constexpr char kFileNamePrompt[] = "File name? ";

// A typed answer: cancelled (Esc, Ctrl-Break), or accepted with its length (which
// may be 0) and the field's NUL-terminated buffer. `text` means nothing when cancelled.
struct FieldAnswer {
  bool accepted;
  uint16_t length;
  const char* text;
};

// A decimal answer, modulo 65536. Cancelled, empty and non-digit answers fail alike.
struct NumberAnswer {
  bool ok;
  uint16_t value;
  uint16_t length;
};

class PromptLine {
 public:
  PromptLine(Screen& screen, Keyboard& keyboard, Beeper& beeper)
      : screen_(screen), keyboard_(keyboard), beeper_(beeper) {}
  PromptLine(const PromptLine&) = delete;
  PromptLine& operator=(const PromptLine&) = delete;

  // Blanks row 24 in normal video, function-key bar and all.
  void ClearPromptLine();
  // The text from row 24, column 0, the cursor right after it; returns at once.
  void ShowPrompt(const char* text);
  // The text and "  Press a key...", a beep, then one key, whatever it is, taken and dropped.
  void ShowMessageAndWait(const char* text);
  // The prompt from `at`, its field as a reverse-video bar behind it, then the
  // typed answer. Every question clears the prompt line first and passes row
  // 24, column 0: ReadAnswer, which the others are built on.
  FieldAnswer ReadField(const Prompt& prompt, ScreenPos at);
  // A question on the prompt line: ClearPromptLine, then ReadField from row 24, column 0.
  FieldAnswer ReadAnswer(const Prompt& prompt);
  // "File name? " in FileNameField.
  FieldAnswer ReadFileName();
  // The prompt's field read as an unsigned decimal number; range checks are the caller's.
  NumberAnswer ReadNumber(const Prompt& prompt);

  // The answer to "File name? ". Once accepted it is opened in place as a file
  // record: board_link::AsFileRecord(FileNameField).
  FileNameInput FileNameField;

 private:
  Screen& screen_;
  Keyboard& keyboard_;
  Beeper& beeper_;
  const Prompt file_name_prompt_{kFileNamePrompt, FileNameField};
};

}  // namespace console
