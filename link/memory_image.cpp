#include "link/memory_image.h"

#include <algorithm>
#include <cstring>

namespace board_link {
namespace {

constexpr uint32_t kMemoryTop = 0x10000;
// The longest path a temporary file beside the record's may have.
constexpr std::size_t kMaxPath = 128;

// The record's directory (and drive), where the temporary file goes.
bool DirectoryOf(const char* path, char (&directory)[kMaxPath]) {
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  }
  const auto length = static_cast<std::size_t>(name - path);
  if (length + platform::DosFiles::kTemporaryNameRoom > kMaxPath) return false;
  std::memcpy(directory, path, length);
  directory[length] = '\0';
  return true;
}

}  // namespace

MemoryImageFile::RecordHeader MemoryImageFile::ReadRecordHeader(FileRecord record) {
  RecordHeader header{HeaderRead::kRecord, 0, 0, 0};
  // A header cut short anywhere ends the upload with success; its partial header is not used.
  for (uint16_t* word : {&header.bank, &header.start, &header.length}) {
    const FileServices::Value read = files_.ReadWord(record);
    if (!read.ok) return {HeaderRead::kFailure, 0, 0, 0};
    if (!read.complete) return {HeaderRead::kEndOfFile, 0, 0, 0};
    *word = read.value;
  }
  return header;
}

MemoryImageFile::Placement MemoryImageFile::PlaceRecord(const RecordHeader& header, const MemoryLayout& memory) {
  const uint32_t address = header.bank * memory.bank_size + header.start;
  const bool fits = header.bank <= memory.highest_bank && address <= 0xFFFF && address + header.length <= kMemoryTop;
  return {fits, static_cast<uint16_t>(address)};
}

MemoryImageFile::Sent MemoryImageFile::SendBlocks(FileRecord record, MemorySpace space, uint16_t address,
                                                  uint16_t length) {
  uint32_t remaining = length;
  do {
    const auto wanted = static_cast<uint16_t>(std::min<uint32_t>(remaining, kLargestTransferBlock));
    const FileServices::Transferred block = files_.Read(record, buffer_.data(), wanted);
    if (!block.ok) return Sent::kFailure;
    // Data shorter than the record's length (or a length of 0): what is there is sent, then the upload ends.
    if (block.count == 0) return Sent::kDataEnded;
    // Each block has its own resynchronisation and repeat.
    if (!protocol_.WriteMemory(space, address, buffer_.data(), block.count, ExchangeKind::kTransfer)) {
      return Sent::kFailure;
    }
    remaining -= block.count;
    address = static_cast<uint16_t>(address + block.count);
  } while (remaining != 0);
  return Sent::kWhole;
}

bool MemoryImageFile::SendRecords(FileRecord record, const MemoryLayout& memory) {
  for (;;) {
    const RecordHeader header = ReadRecordHeader(record);
    if (header.read != HeaderRead::kRecord) return header.read == HeaderRead::kEndOfFile;
    // Every limit is checked before any data of the record is sent.
    const Placement placed = PlaceRecord(header, memory);
    if (!placed.fits) return false;
    const Sent sent = SendBlocks(record, memory.space, placed.address, header.length);
    if (sent != Sent::kWhole) return sent == Sent::kDataEnded;
  }
}

bool MemoryImageFile::Upload(FileRecord record, const MemoryLayout& memory) {
  if (!files_.Open(record)) return false;
  const bool ok = SendRecords(record, memory);
  files_.Close(record);
  return ok;
}

bool MemoryImageFile::WriteDownload(FileRecord record, const MemoryLayout& memory, uint16_t length) {
  const uint16_t header[] = {0, 0, length};
  for (uint16_t word : header) {
    if (files_.WriteWord(record, word).count != 2) return false;
  }
  if (!protocol_.ReadMemory(memory.space, 0x0000, length, buffer_.data(), ExchangeKind::kTransfer)) return false;
  // A short write (a full disk) is a failure, not a save.
  return files_.Write(record, buffer_.data(), length).count == length;
}

// A download is written into a new file of a unique name beside the file it
// replaces, and renamed over it only once complete, so a failed save keeps
// the last good one and never touches another file of the user's.
bool MemoryImageFile::Download(FileRecord record, const MemoryLayout& memory, uint16_t length) {
  // Renaming over the earlier file would replace one that creating it refuses.
  if (!files_.MayCreate(record.path)) return false;
  char temp_path[kMaxPath];
  if (!DirectoryOf(record.path, temp_path)) return false;
  uint16_t temp_handle = kNotOpen;
  const FileRecord temp{temp_handle, temp_path};
  if (!files_.CreateTemporary(temp_handle, temp_path, sizeof temp_path)) return false;
  const bool written = WriteDownload(temp, memory, length);
  const bool closed = files_.Close(temp);
  if (written && closed && files_.Rename(temp_path, record.path)) return true;
  files_.Delete(temp_path);
  return false;
}

}  // namespace board_link
