#include "platform/program_setup.h"

#include <signal.h>
#include <unistd.h>

namespace platform {

SignalList CaughtSignals() {
  SignalList list;
  for (int number : {SIGTERM, SIGHUP, SIGINT, SIGWINCH, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                     SIGIO, SIGXCPU}) {
    list.Add(number);
  }
#ifdef SIGPWR
  list.Add(SIGPWR);
#endif
#ifdef SIGSTKFLT
  list.Add(SIGSTKFLT);
#endif
#ifdef SIGRTMIN
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) list.Add(number);
#endif
  return list;
}

std::string SharedDataDirectory() {
  std::array<char, 4096> path{};
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) return {};
  std::string executable(path.data(), static_cast<std::size_t>(length));
  const std::size_t slash = executable.rfind('/');
  if (slash == std::string::npos) return {};
  return executable.substr(0, slash) + "/../share/quiv";
}

}  // namespace platform
