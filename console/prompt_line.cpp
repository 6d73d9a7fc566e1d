#include "console/prompt_line.h"

namespace console {
namespace {

constexpr uint8_t kEnter = 0x0D;
constexpr uint8_t kBackspace = 0x08;
// Blanks, control characters and keys without a character are refused; 0x7F is taken.
constexpr uint8_t kFirstTypeable = 0x21;
constexpr uint8_t kLastTypeable = 0x7F;

constexpr uint8_t CharacterOf(uint16_t key_code) { return static_cast<uint8_t>(key_code & 0xFF); }

constexpr uint8_t UpperCase(uint8_t character) {
  return character >= 'a' && character <= 'z' ? static_cast<uint8_t>(character - 0x20) : character;
}

// The cell `offset` columns into a field on the same row.
constexpr ScreenPos FieldCell(ScreenPos field_start, uint16_t offset) {
  return static_cast<ScreenPos>(field_start + offset);
}

}  // namespace

void PromptLine::ClearPromptLine() { screen_.FillRect(kPromptLine, AttrNormal); }

void PromptLine::ShowPrompt(const char* text) {
  ClearPromptLine();
  screen_.SetCursor(screen_.WriteString(kPromptLine.top_left, text));
}

void PromptLine::ShowMessageAndWait(const char* text) {
  ClearPromptLine();
  const ScreenPos after_text = screen_.WriteString(kPromptLine.top_left, text);
  screen_.SetCursor(screen_.WriteString(after_text, kPressAKey));
  beeper_.Beep();
  // Any key ends the message, Esc too: it never reaches the main loop.
  keyboard_.ReadKey();
}

FieldAnswer PromptLine::ReadField(const Prompt& prompt, ScreenPos at) {
  const InputFieldRef field = prompt.field;
  const uint16_t maximum = field.MaximumLength();
  uint16_t& length = field.CurrentLength();
  char* const buffer = field.Buffer();

  const ScreenPos field_start = screen_.WriteString(at, prompt.text);
  // The buffer's old contents stay; typing overwrites them.
  length = 0;
  screen_.FillRect(field_start, maximum, 1, AttrReverse);
  for (;;) {
    screen_.SetCursor(FieldCell(field_start, length));
    const uint16_t key = keyboard_.ReadKey();
    const uint8_t character = CharacterOf(key);
    if (IsEscapeKey(key)) return {false, 0, buffer};
    if (character == kEnter) {
      buffer[length] = '\0';
      return {true, length, buffer};
    }
    if (character == kBackspace) {
      if (length > 0) {
        --length;
        // Only the character goes: the cell stays part of the reverse-video bar.
        screen_.WriteChar(FieldCell(field_start, length), ' ');
      }
      continue;
    }
    if (length >= maximum) continue;
    if (character < kFirstTypeable || character > kLastTypeable) continue;
    const uint8_t typed = UpperCase(character);
    buffer[length] = static_cast<char>(typed);
    screen_.WriteChar(FieldCell(field_start, length), typed);
    ++length;
  }
}

FieldAnswer PromptLine::ReadAnswer(const Prompt& prompt) {
  ClearPromptLine();
  return ReadField(prompt, kPromptLine.top_left);
}

FieldAnswer PromptLine::ReadFileName() { return ReadAnswer(file_name_prompt_); }

NumberAnswer PromptLine::ReadNumber(const Prompt& prompt) {
  const FieldAnswer answer = ReadAnswer(prompt);
  if (!answer.accepted || answer.length == 0) return {false, 0, 0};
  const char* digit = answer.text;
  // No blank can be typed, but a leading one would not count.
  while (*digit == ' ') ++digit;
  uint16_t value = 0;
  for (; *digit != '\0'; ++digit) {
    if (*digit < '0' || *digit > '9') return {false, 0, 0};
    value = static_cast<uint16_t>(value * 10 + (*digit - '0'));
  }
  return {true, value, answer.length};
}

}  // namespace console
