// D: defines a new entry in the editor's graphics set. The prompt line asks
// for a name, a type and the type's values, checks them and sends the whole
// definition as one Define command; the editor answers with a result number.
// An animation's frames come from a list file, sent entry by entry behind it.
#pragma once

#include <array>
#include <cstdint>

#include "console/beeper.h"
#include "console/input_field.h"
#include "console/prompt_line.h"
#include "console/screen.h"
#include "graphics/animation_list.h"
#include "graphics/directory_screen.h"
#include "graphics/editor_mailbox.h"
#include "link/file_record.h"

namespace graphics {

// The letters of the entry types, at offset 0 of a Define request.
enum class DefineType : uint8_t {
  kAnimation = 'A',
  kBackground = 'B',
  kCharacterSet = 'C',
  kObject = 'O',
  kPalette = 'P',
  kSprite = 'S',
};

// The editor's result after Define, by number; any other has a text of its own.
inline constexpr std::array<const char*, 4> DefineErrorMessages = {
    nullptr,
    "There isn't enough memory in the Nintendo to add this.",
    "This name is already in use by another deffinition.",
    "This character set is already named.",
};
inline constexpr char kIllegalDefineResult[] = "The GRAPHICS EDITOR wouldn't do it, but the err # is illegal!";

// The text for a result other than 0.
constexpr const char* DefineErrorMessage(uint8_t result) {
  return result < DefineErrorMessages.size() ? DefineErrorMessages[result] : kIllegalDefineResult;
}

class DefineDialogs {
 public:
  DefineDialogs(console::Screen& screen, console::PromptLine& prompt, console::Beeper& beeper,
               board_link::FileServices& files, EditorMailbox& mailbox, DirectoryScreen& directory)
      : screen_(screen), prompt_(prompt), beeper_(beeper), files_(files), mailbox_(mailbox), directory_(directory) {}

  // The whole dialog, within one key press: the screen is saved first and restored on every way out.
  void DefineDialog();

  const AnimationList& animation_list() const { return list_; }

  // How a type's dialog ended.
  enum class Outcome : uint8_t {
    kSend,        // the definition is complete in the request
    kCancelled,   // Esc, an empty or a failed answer: nothing is sent, nothing is said
    kOutOfRange,  // said, and nothing is sent
    kFinished,    // the dialog has done all of it, screen included
  };

 private:
  Outcome Animation();
  Outcome Background();
  Outcome CharacterSet();
  Outcome Object();
  Outcome Palette();
  Outcome Sprite();

  struct TypeDialog {
    DefineType type;
    Outcome (DefineDialogs::*run)();
  };
  static const std::array<TypeDialog, 6> kTypeDialogs;

  // Asks one number; when `accept` holds for it, stores its low 8 bits at
  // `offset` and gives it in `value`. Otherwise the dialog's outcome is kept.
  template <typename Accept>
  bool AskNumber(const char* question, uint16_t offset, Accept accept, uint16_t* value = nullptr);
  // A one-letter or name answer; false (and the dialog cancelled) when empty.
  bool AskText(const console::Prompt& prompt);
  // The Define command in the request; false, its failure or the editor's
  // refusal said over the dialog and the screen back, when it was not taken.
  bool DefineTaken();
  // The screen as it was before the dialog, and the directory fetched again.
  void ShowNewDirectory();
  // Define, then the new directory.
  void SendDefinition();
  // A message over the dialog, then the screen as it was.
  void EndWith(const char* message);
  // The animation's name, then its list entries by position.
  bool SendAnimationList();

  console::Screen& screen_;
  console::PromptLine& prompt_;
  console::Beeper& beeper_;
  board_link::FileServices& files_;
  EditorMailbox& mailbox_;
  DirectoryScreen& directory_;
  Outcome outcome_ = Outcome::kCancelled;
  console::EntryNameInput name_field_;
  console::ChoiceInput choice_field_;
  console::NumberInput number_field_;
  console::AnimationListNameInput list_file_field_;
  AnimationList list_;
};

}  // namespace graphics
