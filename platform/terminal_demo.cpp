// A small program for trying the terminal by hand and for its end-to-end
// test: a banner through DOS, then a screen with every character and a few
// attributes, the code of each key read, a beep on B; Esc ends it.
#include <cstdio>
#include <cstring>

#include "platform/pc/key_codes.h"
#include "platform/pc/pc.h"
#include "platform/run_on_terminal.h"

namespace {

using platform::Pc;

constexpr int kColumns = 80;
constexpr uint64_t kBannerTicks = 10;
constexpr uint64_t kBeepTicks = 3;
constexpr uint16_t kBeepDivisor = 1193;  // 1 kHz

uint8_t* Cells(Pc& pc) {
  return pc.machine.At(pc.bios.video_mode() == 7 ? platform::Bios::kMonoSegment
                                                 : platform::Bios::kColourSegment,
                       0);
}

void Put(Pc& pc, int row, int column, const char* text, uint8_t attribute = 0x07) {
  uint8_t* cell = Cells(pc) + (row * kColumns + column) * 2;
  for (; *text != '\0'; ++text, cell += 2) {
    cell[0] = static_cast<uint8_t>(*text);
    cell[1] = attribute;
  }
}

void WaitTicks(Pc& pc, uint64_t ticks) {
  const uint64_t until = pc.pit.ticks() + ticks;
  while (pc.pit.ticks() < until) pc.machine.WaitForInterrupt();
}

void Beep(Pc& pc) {
  pc.machine.Out(0x43, 0xB6);
  pc.machine.Out(0x42, kBeepDivisor & 0xFF);
  pc.machine.Out(0x42, kBeepDivisor >> 8);
  pc.machine.Out(0x61, pc.machine.In(0x61) | 0x03);
  WaitTicks(pc, kBeepTicks);
  pc.machine.Out(0x61, pc.machine.In(0x61) & 0xFC);
}

void DrawScreen(Pc& pc) {
  Put(pc, 0, 0, "quiv terminal demo: press keys, B beeps, Esc ends.");
  Put(pc, 1, 0, "Command tail: [");
  const std::string_view tail = pc.dos.CommandTail();
  char shown[82] = {};
  std::snprintf(shown, sizeof shown, "%.*s]", static_cast<int>(tail.size()), tail.data());
  Put(pc, 1, 15, shown);
  // Every character of the code page, 32 to a row.
  uint8_t* cells = Cells(pc);
  for (int c = 0; c < 256; ++c) {
    uint8_t* cell = cells + ((3 + c / 32) * kColumns + 8 + (c % 32) * 2) * 2;
    cell[0] = static_cast<uint8_t>(c);
  }
  const uint8_t attributes[] = {0x07, 0x70, 0x0F, 0x1F, 0x4E, 0x2A, 0x87, 0x01, 0x00, 0x78};
  for (int i = 0; i < static_cast<int>(sizeof attributes); ++i) {
    char label[4];
    std::snprintf(label, sizeof label, "%02X", attributes[i]);
    Put(pc, 12, 8 + i * 6, label, attributes[i]);
  }
  Put(pc, 22, 0, " Reverse video on row 22 ", 0x70);
  Put(pc, 24, 0, " Esc Quit  B Beep ");
}

void ShowKey(Pc& pc, uint16_t key, int count) {
  char line[kColumns + 1];
  std::snprintf(line, sizeof line, "Last key: %04X  Keys read: %-6d", key, count);
  Put(pc, 15, 0, line);
  // The last keys scroll along row 16.
  uint8_t* row = Cells(pc) + 16 * kColumns * 2;
  std::memmove(row, row + 10, (kColumns - 5) * 2);
  char code[6];
  std::snprintf(code, sizeof code, "%04X ", key);
  Put(pc, 16, kColumns - 5, code);
}

void DemoProgram(Pc& pc) {
  pc.dos.PrintString("quiv terminal demo\r\nThe screen comes in a moment.\r\n$");
  WaitTicks(pc, kBannerTicks);
  pc.bios.SetVideoMode(pc.bios.video_mode() == 7 ? 7 : 3);
  DrawScreen(pc);
  Put(pc, 15, 0, "Last key: none");
  pc.bios.SetCursorPosition(15, 20);
  for (int count = 1;; ++count) {
    const uint16_t key = pc.bios.ReadKey();
    if (key == platform::keys::kEsc) break;
    ShowKey(pc, key, count);
    if ((key & 0xFF) == 'b' || (key & 0xFF) == 'B') Beep(pc);
  }
  // As quiv leaves it: the cursor on the bottom row.
  pc.bios.SetCursorPosition(24, 0);
  pc.dos.Terminate(0);
}

}  // namespace

int main(int argc, char** argv) { return platform::RunOnTerminal(argc, argv, &DemoProgram); }
