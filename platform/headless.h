// The program without a terminal (--script, --load): the same PC, its screen
// kept in video memory but never drawn, and an operator at its keyboard who
// reads that screen and types. The terminal's settings are never touched, and
// neither a terminal nor TERM is needed. Against nothing but the built-in
// simulated board the PC runs in virtual time; against a device or a bridge,
// in wall time at the line's speed.
#pragma once

#include "platform/pc/bios.h"
#include "platform/options.h"
#include "platform/pc/pc.h"

namespace platform {

class Operator : public KeySource {
 public:
  // Before the PC starts and before anything goes to a board: reads what the
  // options name. False ends the run with exit code 2; it has said why on stderr.
  virtual bool Prepare(const Options& options) = 0;
  // The PC it sits at, before the program starts.
  virtual void Attach(Pc& pc) = 0;
  // The run's exit code, from the program's.
  virtual int Finish(int program_exit_code) = 0;

 protected:
  ~Operator() = default;
};

// True when every COM port has the built-in simulated board behind it.
bool OnlySimulatedBoards(const Options& options);

// Returns the process's exit code, as RunOnTerminal does.
int RunHeadless(const Options& options, ProgramEntry entry, Operator& op);

}  // namespace platform
