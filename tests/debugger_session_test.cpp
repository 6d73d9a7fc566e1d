// A debugging session against the simulated console and its debug monitor:
// each typed line, the requests it put in the mailbox, and the transcript it
// left on the console.
#include <gtest/gtest.h>

#include "test_support/debug_scenario.h"

namespace scenario {
namespace {

using Lines = std::vector<std::string>;

// Sums a table of four bytes, doubles the sum in a subroutine, stores it at
// 0010 and stops at a BRK. Behind it, instructions for the listings.
const std::vector<uint8_t> kProgram = {
    0xA2, 0x00,              // 8000 LDX #00
    0xA9, 0x00,              // 8002 LDA #00
    0x18,                    // 8004 CLC
    0x7D, 0x30, 0x80,        // 8005 ADC 8030,X
    0xE8,                    // 8008 INX
    0xE0, 0x04,              // 8009 CPX #04
    0xD0, 0xF7,              // 800B BNE 8004
    0x20, 0x18, 0x80,        // 800D JSR 8018
    0x85, 0x10,              // 8010 STA 10
    0x00,                    // 8012 BRK
    0xEA, 0xEA, 0xEA, 0xEA, 0xEA,  // 8013 NOP x5
    0x0A,                    // 8018 ASL A
    0x60,                    // 8019 RTS
    0x00, 0x00, 0x00, 0x00,  // 801A
    0x4C, 0x00, 0x80,        // 801E JMP 8000, cut by the end of the listing from 8010
    0xAD, 0x30, 0x80,        // 8021 LDA 8030
    0x8D, 0x00, 0x20,        // 8024 STA 2000
    0x6C, 0xFC, 0xFF,        // 8027 JMP (FFFC)
    0x10, 0x05,              // 802A BPL 8031
    0xB1, 0x10,              // 802C LDA (10),Y
    0x00, 0x00,              // 802E
    0x01, 0x02, 0x03, 0x04,  // 8030 the table
};

Lines Zeros(uint16_t from, int lines) {
  Lines rows;
  for (int i = 0; i < lines; ++i) {
    std::string row = Hex(static_cast<uint16_t>(from + 16 * i), 4) + ":";
    for (int b = 0; b < 16; ++b) row += " 00";
    rows.push_back(row);
  }
  return rows;
}

Lines Join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Lines Reads(std::initializer_list<uint16_t> addresses) {
  Lines steps;
  for (uint16_t address : addresses) {
    steps.push_back("read 16 at " + Hex(address, 4));
    steps.push_back("fetch");
  }
  return steps;
}

const Lines kReadRegisters = {"read registers", "fetch"};
constexpr const char* kHalted = "Halted during program execution.   ";
constexpr const char* kReady = "Ready to load a program or utility.";

TEST(DebugSession, TypedLinesTheirRequestsAndTranscripts) {
  struct Case {
    std::string typed;
    Lines requests;  // in words (Describe)
    Lines rows;      // the typed line, what the command showed, the new prompt
    const char* status = kHalted;
  };
  const Case cases[] = {
      {"R",
       kReadRegisters,
       {"-R", "A=00 X=00 Y=00 S=01FD P=8000 F=34   POS NOVR (1) BRK BIN DIS NZ NC", "8000: A200      LDX     #00", "-"},
       kReady},
      // After R a bare U lists from the program counter.
      {"U",
       Reads({0x8000}),
       {"-U", "8000: A200      LDX     #00", "8002: A900      LDA     #00", "8004: 18        CLC",
        "8005: 7D3080    ADC     8030,X", "8008: E8        INX", "8009: E004      CPX     #04",
        "800B: D0F7      BNE     8004", "800D: 201880    JSR     8018", "-"},
       kReady},
      // The JMP at 801E does not fit whole in the block from 8010: the next U shows it.
      {"u",
       Reads({0x8010}),
       {"-u", "8010: 8510      STA     10", "8012: 00        BRK", "8013: EA        NOP", "8014: EA        NOP",
        "8015: EA        NOP", "8016: EA        NOP", "8017: EA        NOP", "8018: 0A        ASL     A",
        "8019: 60        RTS", "801A: 00        BRK", "801B: 00        BRK", "801C: 00        BRK",
        "801D: 00        BRK", "-"},
       kReady},
      {"U",
       Reads({0x801E}),
       {"-U", "801E: 4C0080    JMP     8000", "8021: AD3080    LDA     8030", "8024: 8D0020    STA     2000",
        "8027: 6CFCFF    JMP     (FFFC)", "802A: 1005      BPL     8031", "802C: B110      LDA     (10),Y", "-"},
       kReady},
      {"S",
       Join({{"step"}, kReadRegisters}),
       {"-S", "A=00 X=00 Y=00 S=01FD P=8002 F=36   POS NOVR (1) BRK BIN DIS Z NC", "8002: A900      LDA     #00", "-"}},
      {"s ",
       Join({{"step"}, kReadRegisters}),
       {"-s", "A=00 X=00 Y=00 S=01FD P=8004 F=36   POS NOVR (1) BRK BIN DIS Z NC", "8004: 18        CLC", "-"}},
      {"A=12", Join({kReadRegisters, {"write registers 12 00 00 FD 04 80 36"}}), {"-A=12", "-"}},
      {"RXYZ",
       kReadRegisters,
       {"-RXYZ", "A=12 X=00 Y=00 S=01FD P=8004 F=36   POS NOVR (1) BRK BIN DIS Z NC", "8004: 18        CLC", "-"}},
      // On from 8004 with A=12: 12 + 1 + 2 + 3 + 4 = 1C, doubled 38, stored, and the BRK at 8012.
      {"G", {"go"}, {"-G", "", "-"}},
      {"R",
       kReadRegisters,
       {"-R", "A=38 X=04 Y=00 S=01FD P=8014 F=34   POS NOVR (1) BRK BIN DIS NZ NC", "8014: EA        NOP", "-"}},
      {"10?", {"read 1 at 0010", "fetch"}, {"-10?", "38", "-"}},
      {"8031 = AA", {"write 8031 = AA", "fetch"}, {"-8031 = AA", "-"}},
      {"8031?", {"read 1 at 8031", "fetch"}, {"-8031?", "AA", "-"}},
      {"AB=CD", {"write 00AB = CD", "fetch"}, {"-AB=CD", "-"}},
      {"D=5", {"write 000D = 05", "fetch"}, {"-D=5", "-"}},
      {"D?", {"read 1 at 000D", "fetch"}, {"-D?", "05", "-"}},
      {"V12=3", {"write video 0012 = 03", "fetch"}, {"-V12=3", "-"}},
      {"v 12?", {"read video 0012", "fetch"}, {"-v 12?", "03", "-"}},
      // From the start with the changed table: 1 + AA + 3 + 4 = B2, doubled 164: A=64 and the carry.
      {"G8000", {"go to 8000"}, {"-G8000", "", "-"}},
      {"R",
       kReadRegisters,
       {"-R", "A=64 X=04 Y=00 S=01FD P=8014 F=35   POS NOVR (1) BRK BIN DIS NZ CY", "8014: EA        NOP", "-"}},
      // The other six registers as they were just read.
      {"P=C000", Join({kReadRegisters, {"write registers 64 04 00 FD 00 C0 35"}}), {"-P=C000", "-"}},
      {"S=FF", Join({kReadRegisters, {"write registers 64 04 00 FF 00 C0 35"}}), {"-S=FF", "-"}},
      {"F=FF", Join({kReadRegisters, {"write registers 64 04 00 FF 00 C0 FF"}}), {"-F=FF", "-"}},
      {"R",
       kReadRegisters,
       {"-R", "A=64 X=04 Y=00 S=01FF P=C000 F=FF   NEG OVR (1) BRK DEC DIS Z CY", "C000: 00        BRK", "-"}},
      {"D8000",
       Reads({0x8000, 0x8010, 0x8020, 0x8030, 0x8040, 0x8050, 0x8060, 0x8070}),
       Join({{"-D8000", "8000: A2 00 A9 00 18 7D 30 80 E8 E0 04 D0 F7 20 18 80",
              "8010: 85 10 00 EA EA EA EA EA 0A 60 00 00 00 00 4C 00",
              "8020: 80 AD 30 80 8D 00 20 6C FC FF 10 05 B1 10 00 00",
              "8030: 01 AA 03 04 00 00 00 00 00 00 00 00 00 00 00 00"},
             Zeros(0x8040, 4),
             {"-"}})},
      {"D", Reads({0x8080, 0x8090, 0x80A0, 0x80B0, 0x80C0, 0x80D0, 0x80E0, 0x80F0}),
       Join({{"-D"}, Zeros(0x8080, 8), {"-"}})},
      // From FFF8 the dump wraps to the console's RAM: the vectors, then 0010 as the program left it.
      {"DFFF8",
       Reads({0xFFF8, 0x0008, 0x0018, 0x0028, 0x0038, 0x0048, 0x0058, 0x0068}),
       Join({{"-DFFF8", "FFF8: FF 00 00 00 00 80 00 00 00 00 00 00 00 00 00 00",
              "0008: 00 00 00 00 00 05 00 00 64 00 00 00 00 00 00 00"},
             Zeros(0x0018, 6),
             {"-"}})},
      {"D",
       Reads({0x0078, 0x0088, 0x0098, 0x00A8, 0x00B8, 0x00C8, 0x00D8, 0x00E8}),
       Join({{"-D"}, Zeros(0x0078, 3), {"00A8: 00 00 00 CD 00 00 00 00 00 00 00 00 00 00 00 00"}, Zeros(0x00B8, 4),
             {"-"}})},
  };

  DebugRun run;
  run.LoadAndReset(0x8000, kProgram);
  for (const Case& c : cases) {
    SCOPED_TRACE("typed \"" + c.typed + "\"");
    run.ClearTraffic();
    run.Enter(c.typed);
    EXPECT_EQ(Describe(run.Steps()), c.requests);
    EXPECT_EQ(LastRows(run.sim, c.rows.size()), c.rows);
    EXPECT_EQ(run.sim.Cursor().row, 20);
    EXPECT_EQ(run.sim.Cursor().column, 1);
    EXPECT_EQ(StatusText(run.sim), c.status);
  }
}

TEST(DebugSession, ACommandSetsOnlyItsOwnFieldsOfTheBlock) {
  DebugRun run;
  run.LoadAndReset(0x8000, kProgram);
  run.Enter("G8000");
  run.Enter("1234=56");
  run.ClearTraffic();
  run.Enter("R");
  const std::vector<LinkStep> steps = run.Steps();
  ASSERT_FALSE(steps.empty());
  std::array<uint8_t, 25> expected{};
  expected[0x00] = 0x56;  // the byte the set left
  expected[0x10] = 0x55;
  expected[0x11] = 0xAA;
  expected[0x12] = 0x05;  // read registers
  expected[0x13] = 0x01;  // count and address from the set
  expected[0x14] = 0x34;
  expected[0x15] = 0x12;
  expected[0x16] = 0x00;  // go address and mode from the go
  expected[0x17] = 0x80;
  expected[0x18] = 0xFF;
  EXPECT_EQ(steps[0].block, expected);

  // A plain go leaves the go address as the last go-to left it.
  run.ClearTraffic();
  run.Enter("G");
  ASSERT_EQ(run.Steps().size(), 1u);
  EXPECT_EQ(run.Steps()[0].go_mode(), 0x00);
  EXPECT_EQ(run.Steps()[0].go_address(), 0x8000);
}

TEST(DebugSession, AProgramRunningShowsOnTheStatusLine) {
  // 8000 JMP 8000: it runs until a step stops it.
  DebugRun run;
  run.LoadAndReset(0x8000, {0x4C, 0x00, 0x80});
  run.Enter("G");
  EXPECT_EQ(StatusText(run.sim), "Running a program, in execution.   ");
  EXPECT_EQ(LastRows(run.sim, 3), (Lines{"-G", "", "-"})) << "the console stays as it was";
  // Commands go on being served while it runs.
  run.Enter("R");
  EXPECT_EQ(LastRows(run.sim, 4),
            (Lines{"-R", "A=00 X=00 Y=00 S=01FD P=8000 F=34   POS NOVR (1) BRK BIN DIS NZ NC",
                   "8000: 4C0080    JMP     8000", "-"}));
  run.Enter("S");
  EXPECT_EQ(StatusText(run.sim), kHalted);
}

}  // namespace
}  // namespace scenario
