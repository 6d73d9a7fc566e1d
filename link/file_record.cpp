/*
 * Carries out file operations through DOS and turns each result into a success flag, with a count
 * or value where one is due. A FileRecord is passed by value, but its handle is a reference, so
 * opening and closing change the owner's handle word. A record must be opened or created before
 * bytes are transferred, and a replacement takes its place only through CommitReplacement. Byte
 * and word transfers share one two-byte scratch buffer.
 */
#include "link/file_record.h"

namespace board_link {
namespace {

constexpr uint8_t kReadAccess = 0;
constexpr uint16_t kNormalAttributes = 0;
constexpr uint8_t kSeekFromEnd = 2;

}  // namespace

bool FileServices::Open(FileRecord record) {
  // Cleared first, so a failed open leaves kNotOpen whatever the word held; Create leaves the word
  // unchanged on failure.
  record.handle = kNotOpen;
  const platform::DosResult opened = dos_.OpenFile(record.path, kReadAccess);
  if (!opened.ok) return false;
  record.handle = static_cast<uint16_t>(opened.value);
  return true;
}

bool FileServices::Create(FileRecord record) {
  const platform::DosResult created = dos_.CreateFile(record.path, kNormalAttributes);
  if (!created.ok) return false;
  record.handle = static_cast<uint16_t>(created.value);
  return true;
}

bool FileServices::CreateReplacement(FileRecord record) {
  const platform::DosResult created = dos_.CreateReplacementFile(record.path);
  if (!created.ok) return false;
  record.handle = static_cast<uint16_t>(created.value);
  return true;
}

bool FileServices::CommitReplacement(FileRecord record) {
  if (record.handle == kNotOpen) return false;
  const platform::DosResult committed = dos_.CommitReplacementFile(record.handle);
  // Forgotten even when the commit fails, so a Close that follows returns true without asking DOS.
  record.handle = kNotOpen;
  return committed.ok;
}

bool FileServices::Close(FileRecord record) {
  if (record.handle == kNotOpen) return true;
  const platform::DosResult closed = dos_.CloseFile(record.handle);
  record.handle = kNotOpen;
  return closed.ok;
}

FileServices::Transferred FileServices::Read(FileRecord record, uint8_t* buffer, uint16_t count) {
  const platform::DosResult read = dos_.ReadFile(record.handle, buffer, count);
  return {read.ok, static_cast<uint16_t>(read.ok ? read.value : 0)};
}

FileServices::Transferred FileServices::Write(FileRecord record, const uint8_t* buffer, uint16_t count) {
  const platform::DosResult written = dos_.WriteFile(record.handle, buffer, count);
  return {written.ok, static_cast<uint16_t>(written.ok ? written.value : 0)};
}

FileServices::Value FileServices::ReadByte(FileRecord record) {
  const Transferred read = Read(record, scratch_, 1);
  return {read.ok, read.count == 1, scratch_[0]};
}

FileServices::Value FileServices::ReadWord(FileRecord record) {
  const Transferred read = Read(record, scratch_, 2);
  // The low byte comes first: 0x34, 0x12 gives 0x1234. After a short read scratch_ may hold older
  // bytes, so the value counts only when complete is true.
  return {read.ok, read.count == 2, static_cast<uint16_t>(scratch_[0] | (scratch_[1] << 8))};
}

FileServices::Transferred FileServices::WriteWord(FileRecord record, uint16_t value) {
  scratch_[0] = static_cast<uint8_t>(value);
  scratch_[1] = static_cast<uint8_t>(value >> 8);
  return Write(record, scratch_, 2);
}

FileServices::Size FileServices::FileSize(FileRecord record) {
  // Open overwrites the handle word, so a handle already in it is put back at the end; otherwise
  // the caller would lose its open file.
  const uint16_t remembered = record.handle;
  Size size{false, 0};
  if (Open(record)) {
    const platform::DosResult end = dos_.SeekFile(record.handle, kSeekFromEnd, 0);
    const bool closed = Close(record);
    size = {end.ok && closed, end.ok ? end.value : 0};
  }
  record.handle = remembered;
  return size;
}

bool FileServices::IsAmbiguous(const char* path) {
  return dos_.GetFileAttributes(path).error == platform::DosError::kAmbiguousName;
}

}  // namespace board_link
