#include "link/image_records.h"

namespace board_link {
namespace {

constexpr uint32_t kMemoryTop = 0x10000;

}  // namespace

Placement PlaceRecord(const RecordHeader& header, const MemoryLayout& memory) {
  const uint32_t address = header.bank * memory.bank_size + header.start;
  const bool fits = header.bank <= memory.highest_bank && address <= 0xFFFF && address + header.length <= kMemoryTop;
  return {fits, static_cast<uint16_t>(address)};
}

}  // namespace board_link
