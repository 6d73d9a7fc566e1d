#include "platform/pc.h"

namespace platform {

int RunProgram(Pc& pc, ProgramEntry entry) {
  try {
    entry(pc);
  } catch (const ProgramTerminated& end) {
    return end.exit_code;
  }
  // A program that returns without terminating ends as DOS would end it.
  return 0;
}

}  // namespace platform
