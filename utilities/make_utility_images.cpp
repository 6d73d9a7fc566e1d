// Writes the three utility images that F1, F3 and F4 load into the board's
// program memory: the debug monitor (QUIVMON.PRG), the graphics editor
// (QUIVPIX.PRG) and the sound tool (QUIVTON.PRG).
//
// On the simulated console each utility is the board's own code, which the
// reset after the load brings in by the status byte; the image is only what
// the load puts in program memory. So each is one small record where a
// program does not live: just below the debug mailbox, at 0x7F00 of bank 0
// (0xFF00 to the console's processor), clear of the mailbox at 0x7FE0 and of
// the vectors at 0x7FFA. A program loaded with F6 keeps its code and its
// vectors when a utility is loaded after it.
//
// The record holds a 6502 idle loop (the processor set up, then a jump to
// itself) with the utility's name behind it.
//
// Usage: make_utility_images DIRECTORY
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kBankSize = 0x8000;
constexpr uint16_t kProgramMemoryAddress = 0x7F00;  // bank 0
constexpr uint16_t kProcessorAddress = 0x8000 + kProgramMemoryAddress;
constexpr uint16_t kDebugMailbox = 0x7FE0;

void PutWord(std::vector<uint8_t>& out, uint16_t word) {
  out.push_back(static_cast<uint8_t>(word));
  out.push_back(static_cast<uint8_t>(word >> 8));
}

// One record: bank, start within the bank, length, data.
void PutRecord(std::vector<uint8_t>& out, uint16_t address, const std::vector<uint8_t>& data) {
  PutWord(out, address / kBankSize);
  PutWord(out, address % kBankSize);
  PutWord(out, static_cast<uint16_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
}

std::vector<uint8_t> UtilityImage(const std::string& name) {
  const uint16_t idle = kProcessorAddress + 5;
  std::vector<uint8_t> code = {
      0x78,        // FF00 SEI
      0xD8,        // FF01 CLD
      0xA2, 0xFF,  // FF02 LDX #$FF
      0x9A,        // FF04 TXS
      0x4C, static_cast<uint8_t>(idle), static_cast<uint8_t>(idle >> 8),  // FF05 JMP $FF05
  };
  code.insert(code.end(), name.begin(), name.end());
  std::vector<uint8_t> image;
  PutRecord(image, kProgramMemoryAddress, code);
  return image;
}

constexpr std::array<const char*, 3> kUtilities = {"QUIVMON", "QUIVPIX", "QUIVTON"};
static_assert(kProgramMemoryAddress + 8 + 7 <= kDebugMailbox, "the image must end below the mailbox");

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_utility_images DIRECTORY\n");
    return 2;
  }
  const std::string directory = argv[1];
  for (const char* name : kUtilities) {
    const std::vector<uint8_t> image = UtilityImage(name);
    const std::string path = directory + "/" + name + ".PRG";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(image.data(), 1, image.size(), file) != image.size() ||
        std::fclose(file) != 0) {
      std::perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
