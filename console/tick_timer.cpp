/*
 * Hooks the user tick vector so that each tick counts three words down to zero, then passes the
 * tick on to the handler that was there before. The main flow sets a counter and waits on
 * interrupts until it reads 0, so a wait on a nonzero counter ends only while the hook is
 * installed.
 */
#include "console/tick_timer.h"

namespace console {
namespace {

void CountDown(uint16_t& counter) {
  if (counter != 0) --counter;
}

}  // namespace

void TickTimer::InstallTickHook() {
  // No tick may arrive between reading the old vector and replacing it.
  pc_.machine.DisableInterrupts();
  previous_ = pc_.machine.GetVector(kUserTickVector);
  pc_.machine.SetVector(kUserTickVector, platform::Vector{&TickTimer::TickHandler, this});
  pc_.machine.EnableInterrupts();
}

void TickTimer::RemoveTickHook() {
  if (!previous_.IsSet()) return;
  pc_.machine.DisableInterrupts();
  pc_.machine.SetVector(kUserTickVector, previous_);
  pc_.machine.EnableInterrupts();
}

void TickTimer::TickHandler(void* self) {
  auto* timer = static_cast<TickTimer*>(self);
  CountDown(timer->TimeoutTicks);
  CountDown(timer->BeepTicks);
  CountDown(timer->DirectoryTicks);
  // Chain: the previous handler returns from the interrupt.
  if (timer->previous_.IsSet()) timer->previous_.handler(timer->previous_.context);
}

void TickTimer::Delay(uint16_t ticks) {
  TimeoutTicks = ticks;
  WaitForZero(TimeoutTicks);
}

void TickTimer::WaitForZero(const uint16_t& counter) {
  while (counter != 0) pc_.machine.WaitForInterrupt();
}

}  // namespace console
