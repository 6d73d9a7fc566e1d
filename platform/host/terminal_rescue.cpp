/*
 * Keeps one process-wide record of what a fatal signal must put back. Arming fills the record and
 * installs the handlers if they are not in yet; disarming the last entry gives the signals back to
 * their previous handlers. The handler works from the record alone: devices first, then the
 * terminal and the screen text, and finally the same signal raised again.
 */
#include "platform/host/terminal_rescue.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "platform/host/screen_text.h"

namespace platform {
namespace {

constexpr std::array<int, 8> kFatalSignals = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE,
                                              SIGILL,  SIGQUIT, SIGTRAP, SIGSYS};
constexpr std::size_t kDevices = 4;

// The descriptor doubles as the in-use mark: -1 is a free place, whose settings are not looked at.
struct Device {
  volatile sig_atomic_t fd = -1;
  termios settings{};
};

// Fixed storage, the text buffer included, so that the handler allocates nothing.
struct Rescue {
  termios shell_mode{};
  std::array<char, 256> reset{};
  std::size_t reset_length = 0;
  const uint8_t* cells = nullptr;
  std::array<Device, kDevices> devices{};
  std::array<struct sigaction, kFatalSignals.size()> previous{};
  std::array<char, kScreenTextCapacity> text{};
};

Rescue g_rescue;
volatile sig_atomic_t g_terminal_armed = 0;
bool g_installed = false;

// write() may take only part of the data, hence the loop; an error ends it, since the handler must
// still pass the signal on.
void WriteAll(const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t written = write(STDOUT_FILENO, data, length);
    if (written <= 0) return;
    data += written;
    length -= static_cast<std::size_t>(written);
  }
}

void RestoreHandlers() {
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    sigaction(kFatalSignals[i], &g_rescue.previous[i], nullptr);
  }
}

void OnFatalSignal(int signal_number) {
  for (Device& device : g_rescue.devices) {
    if (device.fd >= 0) tcsetattr(device.fd, TCSANOW, &device.settings);
    device.fd = -1;
  }
  if (g_terminal_armed) {
    // Cleared before the work: a different fatal signal can interrupt this handler, as its mask is
    // empty, and must not start this part over.
    g_terminal_armed = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &g_rescue.shell_mode);
    WriteAll(g_rescue.reset.data(), g_rescue.reset_length);
    const std::size_t length =
        RenderScreenText(g_rescue.cells, g_rescue.text.data(), g_rescue.text.size());
    WriteAll(g_rescue.text.data(), length);
  }
  // The signal goes on to whoever handled it before (the default: the core dump,
  // or a sanitizer's report) once this handler returns.
  RestoreHandlers();
  // The signal is blocked while its own handler runs, so this one stays pending until the return
  // and then meets the restored handler.
  raise(signal_number);
}

bool AnythingArmed() {
  return g_terminal_armed ||
         std::any_of(g_rescue.devices.begin(), g_rescue.devices.end(), [](const Device& d) { return d.fd >= 0; });
}

void Install() {
  // A second pass would save OnFatalSignal as its own predecessor, and the raised signal would
  // come back here.
  if (g_installed) return;
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    struct sigaction action {};
    action.sa_handler = &OnFatalSignal;
    sigemptyset(&action.sa_mask);
    sigaction(kFatalSignals[i], &action, &g_rescue.previous[i]);
  }
  g_installed = true;
}

void UninstallWhenIdle() {
  if (!g_installed || AnythingArmed()) return;
  RestoreHandlers();
  g_installed = false;
}

}  // namespace

void ArmTerminalRescue(const termios& shell_mode, std::string_view reset_sequence,
                       const uint8_t* screen_cells) {
  g_rescue.shell_mode = shell_mode;
  g_rescue.reset_length = std::min(reset_sequence.size(), g_rescue.reset.size());
  std::copy_n(reset_sequence.data(), g_rescue.reset_length, g_rescue.reset.data());
  // Only the pointer is kept, so the cells must stay valid until the rescue is disarmed.
  g_rescue.cells = screen_cells;
  Install();
  // Set last, so that the handler does not act on a half-filled record.
  g_terminal_armed = 1;
}

void DisarmTerminalRescue() {
  g_terminal_armed = 0;
  UninstallWhenIdle();
}

bool ArmDeviceRescue(int fd, const termios& settings) {
  for (Device& device : g_rescue.devices) {
    if (device.fd >= 0) continue;
    device.settings = settings;
    // Stored after the settings, because a descriptor of 0 or more tells the handler that they are
    // ready.
    device.fd = fd;
    Install();
    return true;
  }
  return false;
}

void DisarmDeviceRescue(int fd) {
  for (Device& device : g_rescue.devices) {
    // The loop goes on after a match: a descriptor armed twice holds two places, and both are
    // freed.
    if (device.fd == fd) device.fd = -1;
  }
  UninstallWhenIdle();
}

}  // namespace platform
