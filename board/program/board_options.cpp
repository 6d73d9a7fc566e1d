/*
 * Turns the command line into an Options record and holds the help text. ParseOptions walks the
 * arguments in order and stops at the first one that ParseOption refuses, handing that word back
 * so the caller can name it. ParseOption matches a whole flag or a prefix, and ParseNumber
 * converts the digits after a numeric prefix. The text values are not copied: link and screen
 * point into argv and last as long as it does. Arguments are judged one by one, so options that
 * exclude each other are left to the caller.
 */
#include "board/program/board_options.h"

#include <charconv>

namespace board_program {

const char kUsage[] =
    "usage: quiv-board [--link=PATH | --tcp=PORT] [--status=HEX] [--screen=FILE.png] [--silent]\n"
    "                  [--help]\n"
    "Serves the simulated debugger board at 9600 baud 8N2 until a signal ends it\n"
    "(SIGINT, SIGTERM, SIGHUP, ...), which also removes its --link;\n"
    "SIGUSR1 and the end print what it served.\n"
    "  (default)      on a new pseudo-terminal, whose path it prints\n"
    "  --link=PATH    and a symbolic link to it at PATH, replaced by the next start\n"
    "                 and removed at the end, so that quiv --com1=PATH finds the\n"
    "                 board again by itself after a restart\n"
    "  --tcp=PORT     on 127.0.0.1:PORT instead, one client at a time (0: any free port)\n"
    "  --status=HEX   the status byte at power-on (default 00)\n"
    "  --screen=FILE.png  the console's picture (256x240) in FILE.png, once a second\n"
    "                 and on SIGUSR1 or a line \"s\" typed here; each replaces the last\n"
    "                 whole, so a viewer that reloads the file shows the console\n"
    "  --silent       a board without power: it takes nothing and answers nothing\n"
    "  --help         this text\n"
    "\n"
    "The console's reset button: Enter on this terminal (any line but \"s\"), or\n"
    "SIGUSR2. A load that sets the status (F1, F3, F4, F6) presses it by itself\n"
    "50 ms later. After a reset the status byte says what takes the console: 80\n"
    "the sound tool, 40 the graphics editor, 04 the debug monitor (the program held\n"
    "at its reset vector), 20 the program from its reset vector. Each line printed\n"
    "says what it did.\n"
    "\n"
    "The console's processor, a 6502 at 1.789773 MHz, sees:\n"
    "  0000-07FF  its own 2 KB of RAM, mirrored up to 1FFF\n"
    "  2000-3FFF  the video chip's registers; video memory only through them.\n"
    "             It draws the background, the sprites and the palette, with\n"
    "             sprite 0's hit and the overflow in its status\n"
    "  4000-7FFF  nothing (reads 00), but 4014: a page copied to the sprites\n"
    "  8000-FFFF  program memory bank 0 (0000-7FFF), bank 1 with paging on;\n"
    "             vectors at FFFA-FFFF, the debug mailbox at FFE0-FFF8\n"
    "A program image loads its code at bank 0, start S for address 8000+S, and\n"
    "its reset vector at bank 0, start 7FFC.\n"
    "\n"
    "After a reset with bit 6 (0x40) set and bit 7 clear, the console runs the\n"
    "graphics editor: it serves the editor mailbox at video memory 0x1FF0 a moment\n"
    "after each request, and keeps its graphics set where the set files have it: the\n"
    "name, the directory and the structures in program memory 0x0000-0x4FFF, the\n"
    "character sets in video memory 0x0000-0x1FFF. A memory that holds no set then\n"
    "gets an empty one.\n";

namespace {

// The whole text has to be one number that fits T. from_chars reports a value out of range as an
// error, so for a uint8_t in base 16 "FF" gives 255 and "1FF" fails; comparing rest with end
// refuses trailing characters, as in "80x".
template <typename T>
bool ParseNumber(std::string_view text, int base, T& value) {
  const char* end = text.data() + text.size();
  auto [rest, error] = std::from_chars(text.data(), end, value, base);
  return error == std::errc{} && rest == end && !text.empty();
}

// False means either an unknown word or a known option with an unusable value. A value given twice
// is overwritten: --status=1 --status=2 leaves 2.
bool ParseOption(std::string_view arg, Options& options) {
  if (arg == "--help") {
    options.help = true;
  } else if (arg == "--silent") {
    options.silent = true;
  } else if (arg.starts_with("--link=")) {
    options.link = arg.substr(7);
    return !options.link.empty();
  } else if (arg.starts_with("--tcp=")) {
    options.tcp = true;
    return ParseNumber(arg.substr(6), 10, options.port);
  } else if (arg.starts_with("--screen=")) {
    // A plain C string is enough because arg views a whole argv word, which ends in a NUL. The 9
    // is the length of "--screen=", so that prefix alone is refused.
    options.screen = arg.data() + 9;  // the rest of the argument, to its end
    return arg.size() > 9;
  } else if (arg.starts_with("--status=")) {
    std::string_view hex = arg.substr(9);
    // from_chars does not take a 0x prefix itself, so it is cut off first: 0x24 and 24 both give
    // 0x24. A lone "0x" leaves empty text, which ParseNumber refuses.
    if (hex.starts_with("0x") || hex.starts_with("0X")) hex.remove_prefix(2);
    return ParseNumber(hex, 16, options.status);
  } else {
    return false;
  }
  return true;
}

}  // namespace

const char* ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    if (!ParseOption(argv[i], options)) return argv[i];
  }
  return nullptr;
}


}  // namespace board_program
