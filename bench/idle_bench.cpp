// How fast the simulated PC runs virtual time: one virtual minute of quiv's
// main loop, with the simulated board answering its status polls back to back,
// with no board at all (time-outs and resynchronisations), and with nothing
// but the timer (the program waiting for a key).
#include <benchmark/benchmark.h>

#include <chrono>

#include "platform/pc/key_codes.h"
#include "platform/simulation/simulation.h"
#include "shell/quiv.h"

namespace {

using platform::kSecond;

// The time of one virtual minute, taken over ten of them in one run: the main
// loop's own rate, without a fresh PC's cold start and the two hand-overs
// between threads that each run begins and ends with (about 0.2 ms).
constexpr int kMinutesTimed = 10;

void RunOneMinute(benchmark::State& state, platform::Cable cable) {
  for (auto _ : state) {
    platform::SimulationSettings settings;
    settings.cables[0] = cable;
    platform::Simulation sim(&shell::QuivProgram, settings);
    sim.RunFor(2 * kSecond);  // start-up
    const auto started = std::chrono::steady_clock::now();
    sim.RunFor(kMinutesTimed * 60 * kSecond);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    state.SetIterationTime(took.count() / kMinutesTimed);
    benchmark::DoNotOptimize(sim.Row(22));
  }
}

void BM_MinutePollingTheBoard(benchmark::State& state) { RunOneMinute(state, platform::Cable::kBoard); }
void BM_MinuteWithoutABoard(benchmark::State& state) { RunOneMinute(state, platform::Cable::kNothing); }

// The PC alone: the timer ticking under a program that waits for a key.
void WaitForKeys(platform::Pc& pc) {
  for (;;) pc.bios.ReadKey();
}
void BM_MinuteOfTimerTicks(benchmark::State& state) {
  for (auto _ : state) {
    platform::Simulation sim(&WaitForKeys);
    sim.RunFor(60 * kSecond);
  }
}

// The program runs on a thread of its own: wall time is what counts, the board
// runs timing it themselves.
BENCHMARK(BM_MinutePollingTheBoard)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_MinuteWithoutABoard)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_MinuteOfTimerTicks)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
