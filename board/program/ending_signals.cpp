#include "board/program/ending_signals.h"

#include <array>
#include <cstddef>

namespace board_program {
namespace {

const board::PtyLink* g_link = nullptr;
std::array<struct sigaction, std::size(kCrashSignals)> g_previous{};

void OnCrashSignal(int signal_number) {
  if (g_link != nullptr) g_link->RemoveIfStillOurs();
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) {
    sigaction(kCrashSignals[i], &g_previous[i], nullptr);
  }
  // Handled again as it was before once this handler returns (a fault comes
  // back at its instruction; a signal from outside is raised again).
  raise(signal_number);
}

}  // namespace

void RemoveLinkOnCrash(const board::PtyLink& link) {
  g_link = &link;
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) {
    struct sigaction action{};
    action.sa_handler = &OnCrashSignal;
    sigemptyset(&action.sa_mask);
    sigaction(kCrashSignals[i], &action, &g_previous[i]);
  }
}

}  // namespace board_program
