// Memory image files (.PRG, .VID, .DRW): records {bank, start, length, data}
// back to back, 16-bit little-endian, no file header. Uploads send them to the
// board in acknowledged blocks of up to 512 bytes; downloads save a fixed area
// of board memory as a one-record file.
#pragma once

#include <array>
#include <cstdint>

#include "link/board_protocol.h"
#include "link/file_record.h"
#include "link/image_records.h"

namespace board_link {

inline constexpr uint16_t kProgramDownloadLength = 0x5000;
inline constexpr uint16_t kVideoDownloadLength = 0x2000;
inline constexpr std::size_t kTransferBufferSize = 0x6000;

class MemoryImageFile {
 public:
  MemoryImageFile(FileServices& files, BoardProtocol& protocol) : files_(files), protocol_(protocol) {}

  // Uploads and downloads report their bytes there, for whoever shows them
  // beside the screen.
  void ReportProgressTo(platform::Progress* progress) { progress_ = progress; }

  bool UploadProgramImage(FileRecord record) { return Upload(record, kProgramMemory, kMemoryTop); }
  bool UploadVideoImage(FileRecord record) { return Upload(record, kVideoMemory, kMemoryTop); }
  // Into the part of program memory below `area_end` only (a graphics set's
  // own part): a record reaching past it fails as one that breaks a limit
  // does, before any of its data is sent.
  bool UploadProgramImageBelow(FileRecord record, uint32_t area_end) {
    return Upload(record, kProgramMemory, area_end);
  }
  // The first `length` bytes of the transfer buffer into program memory from
  // 0x0000, in the blocks an upload of them as a one-record file would send.
  bool UploadProgramBuffer(uint16_t length);
  bool DownloadProgramImage(FileRecord record) { return Download(record, kProgramMemory, kProgramDownloadLength); }
  bool DownloadVideoImage(FileRecord record) { return Download(record, kVideoMemory, kVideoDownloadLength); }

  // Shared working storage; the graphics set conversion uses it between transfers.
  std::array<uint8_t, kTransferBufferSize>& transfer_buffer() { return buffer_; }

 private:
  enum class HeaderRead : uint8_t { kRecord, kEndOfFile, kFailure };
  struct HeaderFromFile {
    HeaderRead read;
    RecordHeader header;
  };
  // kDataEnded: the file ended inside the record's data, which ends the upload with success.
  enum class Sent : uint8_t { kWhole, kDataEnded, kFailure };

  bool Upload(FileRecord record, const MemoryLayout& memory, uint32_t area_end);
  bool SendRecords(FileRecord record, const MemoryLayout& memory, uint32_t area_end);
  HeaderFromFile ReadRecordHeader(FileRecord record);
  // The record's data in blocks of up to 512 bytes, each acknowledged before the next is read.
  Sent SendBlocks(FileRecord record, MemorySpace space, uint16_t address, uint16_t length);
  bool Download(FileRecord record, const MemoryLayout& memory, uint16_t length);
  bool WriteDownload(FileRecord record, const MemoryLayout& memory, uint16_t length);

  // The bytes of the upload's file read so far, of its size.
  void ReportUpload(FileRecord record, uint32_t done);

  FileServices& files_;
  BoardProtocol& protocol_;
  platform::Progress* progress_ = nullptr;
  uint32_t upload_size_ = 0;
  uint32_t upload_read_ = 0;
  std::array<uint8_t, kTransferBufferSize> buffer_{};
};

}  // namespace board_link
