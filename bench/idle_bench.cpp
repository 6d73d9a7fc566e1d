// How fast the simulated PC runs virtual time: one virtual minute of quiv's
// main loop, with the simulated board answering its status polls back to back,
// with no board at all (time-outs and resynchronisations), and with nothing
// but the timer (the program waiting for a key).
#include <benchmark/benchmark.h>

#include "platform/key_codes.h"
#include "platform/simulation.h"
#include "shell/quiv.h"

namespace {

using platform::kSecond;

void RunOneMinute(benchmark::State& state, platform::Cable cable) {
  for (auto _ : state) {
    state.PauseTiming();
    platform::SimulationSettings settings;
    settings.cables[0] = cable;
    platform::Simulation sim(&shell::QuivProgram, settings);
    sim.RunFor(2 * kSecond);  // start-up
    state.ResumeTiming();
    sim.RunFor(60 * kSecond);
    state.PauseTiming();
    benchmark::DoNotOptimize(sim.Row(22));
    state.ResumeTiming();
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

// The program runs on a thread of its own: wall time is what counts.
BENCHMARK(BM_MinutePollingTheBoard)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MinuteWithoutABoard)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MinuteOfTimerTicks)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
