#include "platform/terminal/terminal_title.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <curses.h>
#include <term.h>  // last: it defines a macro for every capability name

namespace platform {
namespace {

TEST(TerminalTitle, SaysTheFileAndHowFarWithoutControlCharacters) {
  EXPECT_EQ(ProgressTitle("DEMO.PRG", 2560, 5120).view(), "quiv: DEMO.PRG 50% (2560/5120 bytes)");
  EXPECT_EQ(ProgressTitle("A\aB\x1b", 1, 1).view(), "quiv: A?B? 100% (1/1 bytes)");
  EXPECT_EQ(ProgressTitle("directory", 7, kOpenEnded, "entries").view(), "quiv: directory 7 entries");
  EXPECT_EQ(ProgressTitle(std::string(40, 'D') + "/" + std::string(20, 'F'), 0, 0).view(),
            "quiv: ..." + std::string(24, 'D') + "/" + std::string(20, 'F') + " 100% (0/0 bytes)");
}

// What the title writes for two reports of one upload, its end, and quiv's end, on `term`.
std::string TitleTraffic(const char* term) {
  int error = 0;
  if (setupterm(const_cast<char*>(term), fileno(stderr), &error) != OK) return "no terminfo";
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  {
    TerminalTitle title(stream);
    title.Progress("GAME.PRG", 512, 1024, "bytes");
    title.Progress("GAME.PRG", 513, 1024, "bytes");  // still 50 %
    title.Progress("GAME.PRG", 1024, 1024, "bytes");
    title.ProgressEnded();
    title.Close();  // already popped
  }
  std::fclose(stream);
  std::string written(text, size);
  std::free(text);
  del_curterm(cur_term);
  return written;
}

TEST(TerminalTitle, PushesTheUsersTitleAndPopsItWhereTheTerminalKeepsAStack) {
  const std::string xterm = TitleTraffic("xterm-256color");
  if (xterm == "no terminfo") GTEST_SKIP() << "no terminfo entry for xterm-256color";
  EXPECT_EQ(xterm,
            "\x1b[22;2t"
            "\x1b]2;quiv: GAME.PRG 50% (512/1024 bytes)\a"
            "\x1b]2;quiv: GAME.PRG 100% (1024/1024 bytes)\a"
            "\x1b[23;2t");
  // A terminal without a title stack shows nothing.
  const std::string vt100 = TitleTraffic("vt100");
  if (vt100 != "no terminfo") {
    EXPECT_EQ(vt100, "");
  }
}

}  // namespace
}  // namespace platform
