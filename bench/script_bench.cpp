// The README's check in CI (utilities/sum_test) run as `quiv --script` runs
// it, in virtual time on the built-in simulated board: the wall time of a
// whole run, start-up and the way out included, against the board's time the
// script covers. Run from a directory holding sum_test.prg and sum_test.quiv;
// quiv's own stderr (the banner, the messages) is best sent to /dev/null.
// Usage: quiv-script-bench [RUNS]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/headless.h"
#include "shell/quiv.h"
#include "shell/script_operator.h"

namespace {

class Silent final : public shell::ScriptOutput {
 public:
  void Transcript(std::string_view) override {}
  void Message(std::string_view) override {}
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
  platform::Options options;
  options.script = "sum_test.quiv";
  double wall_seconds = 0;
  double board_seconds = 0;
  for (int run = 0; run < runs; ++run) {
    Silent silent;
    shell::ScriptOperator script(silent);
    const auto start = std::chrono::steady_clock::now();
    const int exit_code = platform::RunHeadless(options, &shell::QuivProgram, script);
    wall_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    board_seconds += static_cast<double>(script.board_time()) / platform::kSecond;
    if (exit_code != 0) {
      std::printf("the script failed with exit code %d\n", exit_code);
      return 1;
    }
  }
  const double ratio = board_seconds / wall_seconds;
  std::printf("sum_test.quiv in virtual time: %.2f ms of wall time for %.2f s of the board's: %.0fx "
              "(goal: at least 1000x) %s\n",
              1000 * wall_seconds / runs, board_seconds / runs, ratio, ratio >= 1000 ? "ok" : "MISSED");
  return 0;
}
