// A field of typed input on the prompt line, and the prompt that asks for it.
//
// The layout is fixed and meant to be relied on: the maximum length word, the
// current length word, then the buffer of maximum length + 1 bytes. From its
// current-length word on, a field is also a file record: a handle word followed
// by a NUL-terminated path. The file-name answers are opened that way, in place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace console {

template <uint16_t MaximumLength>
struct InputField {
  static_assert(MaximumLength > 0, "a field takes at least one character");

  // The number of characters that may be typed.
  const uint16_t maximum_length = MaximumLength;
  // The number typed so far; the handle word once the field is opened as a file record.
  uint16_t current_length = 0;
  // The typed characters, followed by a NUL once the answer is accepted.
  std::array<char, MaximumLength + 1> buffer{};
};

// The fields in use, by maximum length. Each dialog owns the fields it asks with.
inline constexpr uint16_t kFileNameLength = 63;
inline constexpr uint16_t kAnimationListNameLength = 25;
inline constexpr uint16_t kEntryNameLength = 8;  // graphics sets and directory entries
inline constexpr uint16_t kNumberLength = 5;     // numeric answers of the define dialogs
inline constexpr uint16_t kChoiceLength = 1;     // one-letter choices of the define dialogs

using FileNameInput = InputField<kFileNameLength>;
using AnimationListNameInput = InputField<kAnimationListNameLength>;
using EntryNameInput = InputField<kEntryNameLength>;
using NumberInput = InputField<kNumberLength>;
using ChoiceInput = InputField<kChoiceLength>;

// Any field, whatever its maximum length: what the field editor works on.
class InputFieldRef {
 public:
  template <uint16_t MaximumLength>
  constexpr InputFieldRef(InputField<MaximumLength>& field)  // a prompt names its field
      : maximum_length_(&field.maximum_length),
        current_length_(&field.current_length),
        buffer_(field.buffer.data()) {}

  uint16_t MaximumLength() const { return *maximum_length_; }
  uint16_t& CurrentLength() const { return *current_length_; }
  char* Buffer() const { return buffer_; }

 private:
  const uint16_t* maximum_length_;
  uint16_t* current_length_;
  char* buffer_;
};

// A question that takes a typed answer, stored with the field it is answered in.
struct Prompt {
  const char* text;
  InputFieldRef field;
};

// A field is a file record from its current-length word on: no gap before the
// path. The file-name field: a 2-byte handle word and a 64-byte path once opened.
static_assert(offsetof(FileNameInput, current_length) == 2);
static_assert(offsetof(FileNameInput, buffer) == 4);
static_assert(sizeof(FileNameInput) == 4 + 64);

}  // namespace console
