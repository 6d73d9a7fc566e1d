// Saving and loading a graphics set as a pair of memory image files: name.VID
// holds the character sets (video memory 0x0000-0x1FFF), name.DRW the editor's
// data directory and structures (program memory 0x0000-0x4FFF). The editor is
// told before and after its memory is moved, and a loaded set is given its
// name and shown. A .DRW file of the older layout is converted on the way in.
#pragma once

#include <cstdint>

#include "console/input_field.h"
#include "console/prompt_line.h"
#include "console/screen.h"
#include "graphics/animation_list.h"
#include "graphics/directory_screen.h"
#include "graphics/editor_mailbox.h"
#include "graphics/old_data_file.h"
#include "link/file_record.h"
#include "link/memory_image.h"

namespace graphics {

inline constexpr char kSavePromptStart[] = "What 8 char name do you want to save it with (enter=";
inline constexpr char kSavePromptEnd[] = ")?";
inline constexpr std::size_t kSavePromptSize = sizeof kSavePromptStart - 1 + kNameLength + sizeof kSavePromptEnd;

// A set name and ".VID" or ".DRW": 12 characters and the ending 0.
inline constexpr std::size_t kSetPathSize = 13;

// The set's two files, in the current directory.
struct SetFilePair {
  board_link::NamedFile<kSetPathSize> video{board_link::kNotOpen, {}};
  board_link::NamedFile<kSetPathSize> data{board_link::kNotOpen, {}};

  // The paths for a name of up to 8 characters; blanks at its end are dropped.
  void Name(const char* name, std::size_t length);
};

// Whether a set name stands for a file in the current directory and nothing
// else: not empty, and without a path separator, a drive, ".." or a control
// character. The editor's name for its set must be one to become a file name.
bool IsPlainFileName(const EntryName& name);

class SetFiles {
 public:
  SetFiles(console::Screen& screen, console::PromptLine& prompt, board_link::FileServices& files,
           board_link::MemoryImageFile& images, EditorMailbox& mailbox, DirectoryScreen& directory)
      : screen_(screen), prompt_(prompt), files_(files), images_(images), mailbox_(mailbox), directory_(directory) {}

  // S: offers the editor's set name, saves name.VID and name.DRW.
  void SaveGraphicsSet();
  // L: loads name.VID and name.DRW (or its conversion), fetches the directory;
  // the set takes the name only when both files loaded.
  void LoadGraphicsSet();

  const SetFilePair& pair() const { return pair_; }

 private:
  void Message(const char* text) { prompt_.ShowMessageAndWait(text); }
  // A message over the dialog, then the screen as it was.
  void EndWith(const char* text) {
    Message(text);
    screen_.RestoreScreen();
  }
  // The save question with the editor's name for its set in it.
  void BuildSavePrompt(const EntryName& current);
  // Loads the data file, converting one of the old layout; what failed is
  // shown, and false returned.
  bool LoadDataFile();
  // The set name the editor is given: the .DRW path up to its first ".", blank-filled to 8.
  void RequestSetName();
  // Whether Enter may save under the editor's name for its set.
  bool MaySaveUnder(const EntryName& current) const;

  console::Screen& screen_;
  console::PromptLine& prompt_;
  board_link::FileServices& files_;
  board_link::MemoryImageFile& images_;
  EditorMailbox& mailbox_;
  DirectoryScreen& directory_;
  SetFilePair pair_;
  bool UseConvertedFile = false;
  // The name L gave the set, when it is the whole name typed there: the
  // editor offering it back names the files the user loaded, directory and all.
  EntryName loaded_name_{};
  bool has_loaded_name_ = false;
  console::EntryNameInput name_field_;
  char save_prompt_[kSavePromptSize] = {};
};

}  // namespace graphics
