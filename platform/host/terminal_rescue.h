// Puts the terminal back when the program dies on a fatal signal (the abort
// of a failed assertion, a crash, SIGQUIT's core dump) while it holds the
// screen: the shell's terminal mode, the terminal's own reset sequences, and
// then the last drawn screen as plain text, so that the screen stays
// readable. The serial devices behind the COM ports get their settings as
// found back as well. Everything is copied in beforehand; the handler only
// calls tcsetattr() and write(), then lets the signal go on to the handler
// that was there before.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string_view>

namespace platform {

// `screen_cells`: 25 rows of 80 cells, read when the signal comes.
void ArmTerminalRescue(const termios& shell_mode, std::string_view reset_sequence,
                       const uint8_t* screen_cells);
void DisarmTerminalRescue();

// A serial device's settings as found, for the rescue to put back; one place
// for each COM port. False when all are taken.
bool ArmDeviceRescue(int fd, const termios& settings);
void DisarmDeviceRescue(int fd);

}  // namespace platform
