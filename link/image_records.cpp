/*
 * Works out where a record's data land and whether they fit.
 */
#include "link/image_records.h"

namespace board_link {

Placement PlaceRecord(const RecordHeader& header, const MemoryLayout& memory, uint32_t area_end) {
  // Computed in 32 bits so an overrun shows: bank 1, start 0x8000 in program memory gives 0x10000,
  // not 0.
  const uint32_t address = header.bank * memory.bank_size + header.start;
  const bool fits = header.bank <= memory.highest_bank && address <= 0xFFFF && address + header.length <= kMemoryTop &&
                    address + header.length <= area_end;
  return {fits, static_cast<uint16_t>(address)};
}

}  // namespace board_link
