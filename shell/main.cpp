#include "platform/run_on_terminal.h"
#include "shell/quiv.h"

int main(int argc, char** argv) { return platform::RunOnTerminal(argc, argv, &shell::QuivProgram); }
