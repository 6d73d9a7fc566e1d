#include "link/memory_image.h"

#include <algorithm>

namespace board_link {

MemoryImageFile::HeaderFromFile MemoryImageFile::ReadRecordHeader(FileRecord record) {
  HeaderFromFile read_header{HeaderRead::kRecord, {0, 0, 0}};
  RecordHeader& header = read_header.header;
  // A header cut short anywhere ends the upload with success; its partial header is not used.
  for (uint16_t* word : {&header.bank, &header.start, &header.length}) {
    const FileServices::Value read = files_.ReadWord(record);
    if (!read.ok) return {HeaderRead::kFailure, {0, 0, 0}};
    if (!read.complete) return {HeaderRead::kEndOfFile, {0, 0, 0}};
    *word = read.value;
  }
  return read_header;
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
    ReportUpload(record, block.count);
  } while (remaining != 0);
  return Sent::kWhole;
}

bool MemoryImageFile::SendRecords(FileRecord record, const MemoryLayout& memory, uint32_t area_end) {
  for (;;) {
    const HeaderFromFile read = ReadRecordHeader(record);
    if (read.read != HeaderRead::kRecord) return read.read == HeaderRead::kEndOfFile;
    // Every limit is checked before any data of the record is sent.
    const Placement placed = PlaceRecord(read.header, memory, area_end);
    if (!placed.fits) return false;
    upload_read_ += kRecordHeaderSize;  // so that the last block reaches the file's size
    const Sent sent = SendBlocks(record, memory.space, placed.address, read.header.length);
    if (sent != Sent::kWhole) return sent == Sent::kDataEnded;
  }
}

void MemoryImageFile::ReportUpload(FileRecord record, uint32_t done) {
  if (progress_ == nullptr || !progress_->listened()) return;
  upload_read_ += done;
  progress_->Report(record.path, std::min(upload_read_, upload_size_), upload_size_);
}

bool MemoryImageFile::Upload(FileRecord record, const MemoryLayout& memory, uint32_t area_end) {
  const bool reported = progress_ != nullptr && progress_->listened();
  // Only for whoever looks: the size takes an open of its own.
  upload_size_ = reported ? files_.FileSize(record).size : 0;
  upload_read_ = 0;
  if (!files_.Open(record)) return false;
  const bool ok = SendRecords(record, memory, area_end);
  files_.Close(record);
  if (reported) progress_->End();
  return ok;
}

bool MemoryImageFile::UploadProgramBuffer(uint16_t length) {
  for (uint16_t sent = 0; sent < length;) {
    const auto block = static_cast<uint16_t>(std::min<uint32_t>(length - sent, kLargestTransferBlock));
    if (!protocol_.WriteMemory(MemorySpace::kProgram, sent, buffer_.data() + sent, block, ExchangeKind::kTransfer)) {
      return false;
    }
    sent = static_cast<uint16_t>(sent + block);
  }
  return true;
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
  // Written into a file of the save's own and put in place of the earlier
  // file only once complete, so a failed save keeps the last good one and
  // never touches another file of the user's.
  uint16_t handle = kNotOpen;
  const FileRecord replacement{handle, record.path};
  if (!files_.CreateReplacement(replacement)) return false;
  // The board's bytes as they come, under the name the user gave.
  const bool reported = progress_ != nullptr && progress_->listened();
  if (reported) protocol_.ReportReadsTo(progress_, record.path);
  const bool written = WriteDownload(replacement, memory, length);
  if (reported) {
    protocol_.ReportReadsTo(nullptr, {});
    progress_->End();
  }
  if (written && files_.CommitReplacement(replacement)) return true;
  files_.Close(replacement);
  return false;
}

}  // namespace board_link
