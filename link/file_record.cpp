#include "link/file_record.h"

namespace board_link {
namespace {

constexpr uint8_t kReadAccess = 0;
constexpr uint16_t kNormalAttributes = 0;
constexpr uint8_t kSeekFromEnd = 2;

}  // namespace

bool FileServices::Open(FileRecord record) {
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

bool FileServices::CreateTemporary(uint16_t& handle, char* path, std::size_t capacity) {
  const platform::DosResult created = dos_.CreateTemporaryFile(path, capacity);
  if (!created.ok) return false;
  handle = static_cast<uint16_t>(created.value);
  return true;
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
  return {read.ok, read.count == 2, static_cast<uint16_t>(scratch_[0] | (scratch_[1] << 8))};
}

FileServices::Transferred FileServices::WriteWord(FileRecord record, uint16_t value) {
  scratch_[0] = static_cast<uint8_t>(value);
  scratch_[1] = static_cast<uint8_t>(value >> 8);
  return Write(record, scratch_, 2);
}

FileServices::Size FileServices::FileSize(FileRecord record) {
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

bool FileServices::MayCreate(const char* path) {
  // The attributes, not an open: an open would look along the APPEND path too.
  const platform::DosResult found = dos_.GetFileAttributes(path);
  if (!found.ok) return found.error == platform::DosError::kFileNotFound;
  return (found.value & (platform::DosFiles::kAttributeReadOnly | platform::DosFiles::kAttributeDirectory)) == 0;
}

bool FileServices::Rename(const char* from, const char* to) { return dos_.RenameFile(from, to).ok; }

bool FileServices::Delete(const char* path) { return dos_.DeleteFile(path).ok; }

}  // namespace board_link
