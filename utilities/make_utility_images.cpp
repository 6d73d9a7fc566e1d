// Writes the three utility images that F1, F3 and F4 load into the board's
// program memory: the debug monitor (QUIVMON.PRG), the graphics editor
// (QUIVPIX.PRG) and the sound tool (QUIVTON.PRG).
//
// Each is a memory image file of two records: the utility's code at 0xF000
// (bank 1, start 0x7000) and the 6502's NMI, reset and IRQ vectors at 0xFFFA.
// The code sets the processor up and idles with its name beside it; the work
// of each utility is done on the console's side of the board.
//
// Usage: make_utility_images DIRECTORY
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kCodeAddress = 0xF000;

void PutWord(std::vector<uint8_t>& out, uint16_t word) {
  out.push_back(static_cast<uint8_t>(word));
  out.push_back(static_cast<uint8_t>(word >> 8));
}

// One record: bank, start within the bank, length, data.
void PutRecord(std::vector<uint8_t>& out, uint16_t address, const std::vector<uint8_t>& data) {
  PutWord(out, address / 0x8000);
  PutWord(out, address % 0x8000);
  PutWord(out, static_cast<uint16_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
}

std::vector<uint8_t> UtilityImage(const std::string& name) {
  const uint16_t idle = kCodeAddress + 5;
  std::vector<uint8_t> code = {
      0x78,                    // F000 SEI
      0xD8,                    // F001 CLD
      0xA2, 0xFF,              // F002 LDX #$FF
      0x9A,                    // F004 TXS
      0x4C, static_cast<uint8_t>(idle), static_cast<uint8_t>(idle >> 8),  // F005 JMP $F005
      0x40,                    // F008 RTI (NMI and IRQ)
  };
  code.insert(code.end(), name.begin(), name.end());
  const uint16_t rti = kCodeAddress + 8;
  std::vector<uint8_t> vectors;
  PutWord(vectors, rti);           // NMI
  PutWord(vectors, kCodeAddress);  // reset
  PutWord(vectors, rti);           // IRQ
  std::vector<uint8_t> image;
  PutRecord(image, kCodeAddress, code);
  PutRecord(image, 0xFFFA, vectors);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_utility_images DIRECTORY\n");
    return 2;
  }
  const std::string directory = argv[1];
  for (const char* name : {"QUIVMON", "QUIVPIX", "QUIVTON"}) {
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
