/*
 * Hands QuivProgram to the terminal runner, whose result becomes the process's exit code.
 */
#include "platform/run_on_terminal.h"
#include "shell/quiv.h"
#include "shell/script_operator.h"

int main(int argc, char** argv) {
  shell::StandardStreams streams;
  shell::ScriptOperator script(streams);
  return platform::RunOnTerminal(argc, argv, &shell::QuivProgram, &script);
}
