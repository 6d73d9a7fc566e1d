#include "link/memory_image.h"

#include <algorithm>
#include <cstring>

namespace board_link {
namespace {

constexpr uint32_t kMemoryTop = 0x10000;
// A download is written into a new file of a unique name beside the file it
// replaces, and renamed over it only once complete, so a failed save keeps
// the last good one and never touches another file of the user's.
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

bool MemoryImageFile::Upload(FileRecord record, const MemoryLayout& memory) {
  if (!files_.Open(record)) return false;
  bool ok = true;
  for (;;) {
    // A header cut short anywhere ends the upload with success; its partial header is not used.
    const FileServices::Value bank = files_.ReadWord(record);
    if (!bank.ok || !bank.complete) {
      ok = bank.ok;
      break;
    }
    const FileServices::Value start = files_.ReadWord(record);
    if (!start.ok || !start.complete) {
      ok = start.ok;
      break;
    }
    const FileServices::Value length = files_.ReadWord(record);
    if (!length.ok || !length.complete) {
      ok = length.ok;
      break;
    }
    // Every limit is checked before any data of the record is sent.
    const uint32_t address = bank.value * memory.bank_size + start.value;
    if (bank.value > memory.highest_bank || address > 0xFFFF || address + length.value > kMemoryTop) {
      ok = false;
      break;
    }
    uint32_t block_address = address;
    uint32_t remaining = length.value;
    bool end_of_data = false;
    do {
      const auto wanted = static_cast<uint16_t>(std::min<uint32_t>(remaining, kLargestTransferBlock));
      const FileServices::Transferred block = files_.Read(record, buffer_.data(), wanted);
      if (!block.ok) {
        ok = false;
        break;
      }
      // Data shorter than the record's length: what is there is sent, then the upload ends.
      if (block.count == 0) {
        end_of_data = true;
        break;
      }
      if (!protocol_.WriteMemory(memory.space, static_cast<uint16_t>(block_address), buffer_.data(), block.count,
                                 ExchangeKind::kTransfer)) {
        ok = false;
        break;
      }
      remaining -= block.count;
      block_address += block.count;
    } while (remaining != 0);
    if (!ok || end_of_data) break;
  }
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
