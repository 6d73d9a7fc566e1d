// The program from start-up to Esc, on the simulated PC.
#include <gtest/gtest.h>

#include "console/main_screen.h"
#include "platform/pc/key_codes.h"
#include "platform/simulation/simulation.h"
#include "shell/quiv.h"

namespace {

using platform::kSecond;
using platform::Pit8253;
using platform::Simulation;
namespace keys = platform::keys;

constexpr const char* kBlankRow =
    "                                                                                ";

TEST(Startup, BannerThenTwentyTicksThenTheMainScreen) {
  Simulation sim(&shell::QuivProgram, {" 1"});
  sim.RunUntil(Pit8253::TickTime(18));
  EXPECT_EQ(sim.ConsoleText(),
            "quiv " QUIV_VERSION ", host for the QUIV game-development debugger board.\r\n"
            "Board on COM1 (3F8h, IRQ 4): the built-in simulated board. Esc ends quiv.\r\n");
  EXPECT_FALSE(sim.pc().bios.mode_set());

  sim.RunUntil(Pit8253::TickTime(21));
  EXPECT_TRUE(sim.pc().bios.mode_set());
}

// The port and line the tail selects against the line the card is wired to:
// only where they meet does the board answer, and no choice may stop the PC.
TEST(Startup, TheSelectedLineMeetsTheCardsWiring) {
  constexpr const char* kTalks = "Need to load debug code with F1.   ";
  constexpr const char* kSilent = "Not communicating.  Need power?    ";
  const struct {
    const char* what;
    const char* tail;
    int port;  // 0 is COM1
    int wired_line;  // 0: as usual
    const char* status;
    const char* banner;
  } cases[] = {
      {"line 0 is the timer's: COM1 stays on 4", " 1 0", 0, 0, kTalks, "COM1 (3F8h, IRQ 4)"},
      {"line 1 is the keyboard's", " 2 1", 1, 0, kTalks, "COM2 (2F8h, IRQ 3)"},
      {"line 2 is the cascade's", " 3 2", 2, 0, kTalks, "COM3 (3E8h, IRQ 4)"},
      {"a card jumpered to 5, driven on 5", " 3 5", 2, 5, kTalks, "COM3 (3E8h, IRQ 5)"},
      {"a card on its usual line, driven on 5", " 3 5", 2, 0, kSilent, "COM3 (3E8h, IRQ 5)"},
      {"a card jumpered to 5, driven on its usual 4", " 3", 2, 5, kSilent, "COM3 (3E8h, IRQ 4)"},
      {"COM4 jumpered to 7", " 4 7", 3, 7, kTalks, "COM4 (2E8h, IRQ 7)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::SimulationSettings settings{c.tail};
    settings.com_irq_lines[c.port] = c.wired_line;
    Simulation sim(&shell::QuivProgram, settings);
    sim.RunFor(3 * kSecond);
    EXPECT_NE(sim.ConsoleText().find(std::string("Board on ") + c.banner + ": the built-in simulated board."),
              std::string::npos)
        << sim.ConsoleText();
    EXPECT_EQ(sim.Row(22).substr(44, 35), c.status);
    // The timer's vector is the BIOS's: the ticks, the beep and Esc all still work.
    EXPECT_EQ(sim.pc().machine.GetVector(0x08).context, static_cast<void*>(&sim.pc().bios));
    sim.Press(keys::kEsc);
    ASSERT_TRUE(sim.RunToExit(5 * kSecond));
    EXPECT_EQ(sim.ExitCode(), 0);
  }
}

TEST(Startup, TheBannerSaysWhenNothingIsOnTheLine) {
  platform::SimulationSettings settings{" 2"};
  settings.cables[1] = platform::Cable::kNothing;
  Simulation sim(&shell::QuivProgram, settings);
  sim.RunFor(kSecond);
  EXPECT_NE(sim.ConsoleText().find("Board on COM2 (2F8h, IRQ 3): nothing. Esc ends quiv.\r\n"), std::string::npos)
      << sim.ConsoleText();
}

TEST(Startup, MainScreenCellByCell) {
  // No board: the first status poll gives up only after two time-outs.
  platform::SimulationSettings settings;
  settings.cables[0] = platform::Cable::kNothing;
  Simulation sim(&shell::QuivProgram, settings);
  // Drawn after the 20-tick pause; the first status poll takes at least 3 ticks more.
  sim.RunUntil(Pit8253::TickTime(21));
  ASSERT_TRUE(sim.pc().bios.mode_set());

  // The reverse-video fields of rows 22 and 24.
  const std::string reverse22 = std::string(20, 'n') + std::string(9, 'r') + std::string(15, 'n') + std::string(36, 'r');
  const std::string reverse24 = "nnnnrrrrrrnnnnnnrrrrrrnnnnnnrrrrrrrrnnnnnrrrrrnnnnnnrrrrrrrrrrnnnnnnrrrrrrrrrrrn";
  for (int row = 0; row < 25; ++row) {
    std::string expected_text = kBlankRow;
    std::string expected_attr(80, 'n');
    if (row == 22) {
      expected_text = console::kStatusLineText;
      expected_attr = reverse22;
    }
    if (row == 24) {
      expected_text = console::kFunctionKeyBarText;
      expected_attr = reverse24;
    }
    EXPECT_EQ(sim.Row(row), expected_text) << "row " << row;
    std::string attr;
    for (int column = 0; column < 80; ++column) {
      const uint8_t a = sim.Attr(row, column);
      attr += a == 0x07 ? 'n' : a == 0x70 ? 'r' : '?';
    }
    EXPECT_EQ(attr, expected_attr) << "row " << row;
  }
  EXPECT_EQ(sim.Row(22).substr(20, 9), "disabled.");
  EXPECT_EQ(sim.Row(22).substr(31, 13), "Card status: ");
  EXPECT_EQ(sim.Row(22).substr(44, 35), "Not communicating.  Need power?    ");
}

TEST(Shutdown, EscAndCtrlBreakEndWithExitCodeZeroAndTheCursorOnTheKeyBar) {
  for (uint16_t key : {keys::kEsc, keys::kCtrlBreak}) {
    Simulation sim(&shell::QuivProgram);
    sim.RunFor(2 * kSecond);
    sim.Press(keys::ForCharacter('x'));
    sim.Press(key);
    ASSERT_TRUE(sim.RunToExit(5 * kSecond)) << std::hex << key;
    EXPECT_EQ(sim.ExitCode(), 0);
    EXPECT_EQ(sim.Cursor().row, 24);
    EXPECT_EQ(sim.Cursor().column, 0);
    // The screen is left as it was; the user tick and COM1's vector are the BIOS's
    // again, its line masked and the UART's interrupts off.
    EXPECT_EQ(sim.Row(24), console::kFunctionKeyBarText);
    EXPECT_EQ(sim.pc().machine.GetVector(0x1C).context, static_cast<void*>(&sim.pc().bios));
    EXPECT_EQ(sim.pc().machine.GetVector(0x0C).context, static_cast<void*>(&sim.pc().bios));
    EXPECT_NE(sim.pc().pic.mask() & 0x10, 0);
    EXPECT_EQ(sim.pc().machine.In(0x3F9), 0x00);
    EXPECT_EQ(sim.pc().machine.In(0x3FC), 0x03);
  }
}

TEST(Shutdown, KeysTypedDuringStartupAreHandledOnceTheLoopRuns) {
  Simulation sim(&shell::QuivProgram);
  sim.Press(keys::kEsc);
  ASSERT_TRUE(sim.RunToExit(5 * kSecond));
  EXPECT_EQ(sim.ExitCode(), 0);
  // One status refresh ran before the key was read.
  EXPECT_EQ(sim.Row(22).substr(44, 35), "Need to load debug code with F1.   ");
}

TEST(Idle, AMinuteOfVirtualTimeRunsAndTheProgramKeepsWaiting) {
  Simulation sim(&shell::QuivProgram);
  sim.RunFor(60 * kSecond);
  EXPECT_FALSE(sim.Finished());
  EXPECT_EQ(sim.Now(), 60 * kSecond);
}

}  // namespace
