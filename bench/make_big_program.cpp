// Writes the source of a program that fills the console's 32 KB bank with
// code (bank 0 up to FEFF), for the symbol benchmark: thousands of labels,
// zero-page names and instructions, each with its source line, as a big
// game's debug information has them.
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_big_program OUT.s\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 1;
  std::fprintf(out,
               "        .import __CODE_LOAD__, __CODE_SIZE__\n"
               "        .segment \"CODE_RECORD\"\n"
               "        .word 0, __CODE_LOAD__ - $8000, __CODE_SIZE__\n"
               "        .segment \"VECTORS_RECORD\"\n"
               "        .word 0, $7FFA, 6\n");
  for (int i = 0; i < 256; ++i) std::fprintf(out, "var%d = $%02X\n", i, i);
  std::fprintf(out, "        .segment \"CODE\"\nreset:  sei\n");
  // 13 bytes a routine: as many as fill the bank below FF00.
  constexpr int kRoutines = (0x7F00 - 16) / 13;
  for (int i = 0; i < kRoutines; ++i) {
    std::fprintf(out,
                 "routine%d:\n"
                 "        lda var%d\n"
                 "        clc\n"
                 "        adc #1\n"
                 "        sta $0200+%d\n"
                 "        jsr routine%d\n"
                 "        bne routine%d\n",
                 i, i % 256, i % 256, (i * 7) % kRoutines, i);
  }
  std::fprintf(out, "interrupt:\n        rti\n        .segment \"VECTORS\"\n        .word interrupt, reset, interrupt\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
