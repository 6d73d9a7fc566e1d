#include "graphics/set_files.h"

#include <algorithm>
#include <cstring>


namespace graphics {
namespace {

constexpr char kVideoExtension[] = ".VID";
constexpr char kDataExtension[] = ".DRW";

constexpr char kLoadPrompt[] = "What is the 8 char name of the graphics set?";
constexpr char kSavingVideo[] = "Saving video character sets, please wait...";
constexpr char kSavingData[] = "Saving data directory and structures. Please wait...";
constexpr char kLoadingVideo[] = "Loading video character sets, please wait...";
constexpr char kLoadingData[] = "Loading data directory and structures. Please wait...";
constexpr char kCantSaveVideo[] = "Can't save this video file.";
constexpr char kCantSaveData[] = "Can't save this data file.";
constexpr char kCantLoadVideo[] = "Can't load this video file.";
constexpr char kCantLoadData[] = "Can't load this data file.";
constexpr char kCantConvert[] = "Can't convert this old format data to the new format.";

static_assert(kNameLength + sizeof kVideoExtension == kSetPathSize);

std::size_t WithoutTrailingBlanks(const char* name, std::size_t length) {
  while (length > 0 && name[length - 1] == ' ') --length;
  return length;
}

void BuildPath(char (&path)[kSetPathSize], const char* name, std::size_t length, const char* extension) {
  std::memcpy(path, name, length);
  std::memcpy(path + length, extension, sizeof kVideoExtension);
}

}  // namespace

void SetFilePair::Name(const char* name, std::size_t length) {
  length = WithoutTrailingBlanks(name, std::min<std::size_t>(length, kNameLength));
  BuildPath(video.path, name, length, kVideoExtension);
  BuildPath(data.path, name, length, kDataExtension);
}

bool IsPlainFileName(const EntryName& name) {
  const std::size_t length = WithoutTrailingBlanks(name.data(), name.size());
  if (length == 0) return false;
  for (std::size_t i = 0; i < length; ++i) {
    const auto c = static_cast<uint8_t>(name[i]);
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
    if (c == '.' && i + 1 < length && name[i + 1] == '.') return false;
  }
  return true;
}

void SetFiles::BuildSavePrompt(const EntryName& current) {
  char* at = std::copy_n(kSavePromptStart, sizeof kSavePromptStart - 1, save_prompt_);
  // A NUL would end the question early; on the screen it is a blank anyway.
  for (char c : current) *at++ = c == '\0' ? ' ' : c;
  std::copy_n(kSavePromptEnd, sizeof kSavePromptEnd, at);
}

void SetFiles::SaveGraphicsSet() {
  screen_.SaveScreen();
  if (!mailbox_.EditorExchange(EditorCommand::kGetSetName)) {
    EndWith(kCantTalkToBoard);
    return;
  }
  EntryName current;
  std::copy_n(mailbox_.EditorReply.begin() + kNameField, kNameLength, current.begin());
  BuildSavePrompt(current);
  const console::FieldAnswer answer = prompt_.ReadAnswer({save_prompt_, name_field_});
  if (!answer.accepted) {
    screen_.RestoreScreen();
    return;
  }
  if (answer.length != 0) {
    // What the user types is the user's choice, as at the file-name prompt.
    pair_.Name(answer.text, answer.length);
  } else if (MaySaveUnder(current)) {
    pair_.Name(current.data(), current.size());
  } else {
    // The board's name may not choose where the PC writes: nothing is sent or written.
    EndWith(kCantSaveVideo);
    return;
  }
  if (!mailbox_.EditorExchange(EditorCommand::kTransferBegin)) {
    EndWith(kCantTalkToBoard);
    return;
  }
  prompt_.ShowPrompt(kSavingVideo);
  if (!images_.DownloadVideoImage(pair_.video.record())) {
    // The editor is told the transfer is over whatever it answers; the data file is not written.
    mailbox_.EditorExchange(EditorCommand::kTransferEnd);
    EndWith(kCantSaveVideo);
    return;
  }
  prompt_.ShowPrompt(kSavingData);
  if (!images_.DownloadProgramImage(pair_.data.record())) Message(kCantSaveData);
  if (!mailbox_.EditorExchange(EditorCommand::kTransferEnd)) Message(kCantTalkToBoard);
  // The directory is not fetched again.
  screen_.RestoreScreen();
}

bool SetFiles::LoadDataFile() {
  UseConvertedFile = false;
  const board_link::FileServices::Size size = files_.FileSize(pair_.data.record());
  if (size.ok && size.size == kOldDataFileSize) {
    if (!ConvertOldDataFile(files_, pair_.data.record(), images_.transfer_buffer())) {
      Message(kCantConvert);
      return false;
    }
    UseConvertedFile = true;
  }
  prompt_.ShowPrompt(kLoadingData);
  // The converted data go from the transfer buffer as they are; a file's
  // records must lie in the set's part of program memory, or the editor
  // would take whatever lay there for its set.
  const bool loaded = UseConvertedFile ? images_.UploadProgramBuffer(kNewDataLength)
                                       : images_.UploadProgramImageBelow(pair_.data.record(), kNewDataLength);
  if (!loaded) Message(kCantLoadData);
  return loaded;
}

void SetFiles::RequestSetName() {
  const char* path = pair_.data.path;
  std::size_t length = 0;
  while (length < kNameLength && path[length] != '.' && path[length] != '\0') ++length;
  uint8_t* name = mailbox_.EditorRequest.data() + kNameField;
  std::fill_n(std::copy_n(path, length, name), kNameLength - length, ' ');
  has_loaded_name_ = std::strcmp(path + length, kDataExtension) == 0;
  loaded_name_.fill(' ');
  std::copy_n(path, length, loaded_name_.begin());
}

bool SetFiles::MaySaveUnder(const EntryName& current) const {
  return IsPlainFileName(current) || (has_loaded_name_ && current == loaded_name_);
}

void SetFiles::LoadGraphicsSet() {
  screen_.SaveScreen();
  const console::FieldAnswer answer = prompt_.ReadAnswer({kLoadPrompt, name_field_});
  if (!answer.accepted || answer.length == 0) {
    screen_.RestoreScreen();
    return;
  }
  pair_.Name(answer.text, answer.length);
  if (!mailbox_.EditorExchange(EditorCommand::kTransferBegin)) {
    EndWith(kCantTalkToBoard);
    return;
  }
  prompt_.ShowPrompt(kLoadingVideo);
  if (!images_.UploadVideoImage(pair_.video.record())) {
    // The data file is not loaded, the set is not named and the directory is not fetched.
    mailbox_.EditorExchange(EditorCommand::kTransferEnd);
    EndWith(kCantLoadVideo);
    return;
  }
  const bool loaded = LoadDataFile();
  if (!mailbox_.EditorExchange(EditorCommand::kTransferEnd)) {
    EndWith(kCantTalkToBoard);
    return;
  }
  // A set that did not load keeps its name, so that S and Enter never put
  // whatever the editor holds over the files that failed.
  if (loaded) {
    RequestSetName();
    // Its result is not looked at.
    mailbox_.EditorExchange(EditorCommand::kSetSetName);
  }
  screen_.RestoreScreen();
  directory_.LoadDirectory();
}

}  // namespace graphics
