#include "platform/hardware/uart8250.h"

#include <algorithm>

namespace platform {

namespace {

// What a connected cable holds up: the modem lines of a powered far end.
constexpr uint8_t kCableModemLines = Uart8250::kMsrCts | Uart8250::kMsrDsr | Uart8250::kMsrDcd;
constexpr uint8_t kMsrDeltas = 0x0F;
constexpr uint8_t kMsrLines = 0xF0;

// The causes, on their IER bits.
constexpr uint8_t kCauseReceived = Uart8250::kIerReceivedData;
constexpr uint8_t kCauseHoldingEmpty = Uart8250::kIerTransmitterEmpty;
constexpr uint8_t kCauseLineStatus = Uart8250::kIerLineStatus;
constexpr uint8_t kCauseModemStatus = Uart8250::kIerModemStatus;

// IIR for each set of enabled causes: the one of highest priority.
constexpr std::array<uint8_t, 16> kIirOfCauses = [] {
  std::array<uint8_t, 16> iir{};
  for (unsigned causes = 0; causes < 16; ++causes) {
    iir[causes] = (causes & kCauseLineStatus)     ? Uart8250::kIirLineStatus
                  : (causes & kCauseReceived)     ? Uart8250::kIirReceivedData
                  : (causes & kCauseHoldingEmpty) ? Uart8250::kIirTransmitterEmpty
                  : (causes & kCauseModemStatus)  ? Uart8250::kIirModemStatus
                                                  : Uart8250::kIirNone;
  }
  return iir;
}();
static_assert(kIirOfCauses[kCauseLineStatus | kCauseReceived] == Uart8250::kIirLineStatus);
static_assert(kIirOfCauses[kCauseHoldingEmpty | kCauseModemStatus] == Uart8250::kIirTransmitterEmpty);
static_assert(kIirOfCauses[0] == Uart8250::kIirNone);

LineSettings DecodeSettings(uint8_t lcr, uint16_t divisor) {
  LineSettings settings;
  settings.baud = divisor == 0 ? 0 : Uart8250::kBaudClock / divisor;
  settings.data_bits = static_cast<uint8_t>(5 + (lcr & 0x03));
  settings.stop_bits = (lcr & Uart8250::kLcrTwoStopBits) ? 2 : 1;
  const bool even = lcr & Uart8250::kLcrEvenParity;
  if (!(lcr & Uart8250::kLcrParityOn)) {
    settings.parity = Parity::kNone;
  } else if (lcr & Uart8250::kLcrStickParity) {
    // Stick parity sends the parity bit as a constant: 1 with odd, 0 with even selected.
    settings.parity = even ? Parity::kSpace : Parity::kMark;
  } else {
    settings.parity = even ? Parity::kEven : Parity::kOdd;
  }
  return settings;
}

}  // namespace

Uart8250::Uart8250(Machine& machine, Pic8259& pic, uint16_t base, int irq_line,
                   SerialLine* line)
    : machine_(machine),
      pic_(pic),
      base_(base),
      irq_line_(irq_line),
      shifted_out_event_{&Uart8250::OnShiftedOut, this},
      arrival_event_{&Uart8250::OnArrival, this} {
  machine_.Attach(base_, kPortCount, this);
  machine_.Register(&shifted_out_event_);
  machine_.Register(&arrival_event_);
  UseSettings(DecodeSettings(lcr_, divisor_));
  // A cable plugged in before power-on: its lines are up, no change is latched.
  line_ = line;
  if (line_ != nullptr) {
    line_->SetArrivalListener(this);
    line_->Configure(settings_);
    msr_ = kCableModemLines;
  }
}

void Uart8250::Connect(SerialLine* line) {
  if (line_ != nullptr) line_->SetArrivalListener(nullptr);
  line_ = line;
  if (line_ != nullptr) {
    line_->SetArrivalListener(this);
    line_->Configure(settings_);
  }
  SetModemLines(line_ != nullptr ? kCableModemLines : 0);
  ScheduleArrival();
  UpdateInterruptOutput();
}

uint8_t Uart8250::In(uint16_t port) {
  const bool dlab = lcr_ & kLcrDivisorLatch;
  // Only a read that services a cause can change the interrupt output.
  switch (port - base_) {
    case kData: {
      if (dlab) return static_cast<uint8_t>(divisor_);
      if (Cause(kCauseReceived)) {
        SetCause(kCauseReceived, false);
        UpdateInterruptOutput();
      }
      return rbr_;
    }
    case kInterruptEnable:
      return dlab ? static_cast<uint8_t>(divisor_ >> 8) : ier_;
    case kInterruptId: {
      const uint8_t value = InterruptId();
      // Reading IIR is how the chip learns that THR empty was seen.
      if (value == kIirTransmitterEmpty) {
        SetCause(kCauseHoldingEmpty, false);
        UpdateInterruptOutput();
      }
      return value;
    }
    case kLineControl:
      return lcr_;
    case kModemControl:
      return mcr_;
    case kLineStatus: {
      const auto value = static_cast<uint8_t>((Cause(kCauseReceived) ? kLsrDataReady : 0) |
                                              (Cause(kCauseLineStatus) ? kLsrOverrun : 0) |
                                              (thr_full_ ? 0 : kLsrHoldingEmpty) |
                                              (thr_full_ || shifting_ ? 0 : kLsrTransmitterEmpty));
      if (Cause(kCauseLineStatus)) {
        SetCause(kCauseLineStatus, false);
        UpdateInterruptOutput();
      }
      return value;
    }
    case kModemStatus: {
      const uint8_t value = msr_;
      if (msr_ & kMsrDeltas) {
        msr_ &= kMsrLines;
        SetCause(kCauseModemStatus, false);
        UpdateInterruptOutput();
      }
      return value;
    }
    case kScratch:
      return scratch_;
    default:
      return 0xFF;
  }
}

void Uart8250::Out(uint16_t port, uint8_t value) {
  const bool dlab = lcr_ & kLcrDivisorLatch;
  switch (port - base_) {
    case kData:
      if (dlab) {
        divisor_ = static_cast<uint16_t>((divisor_ & 0xFF00) | value);
        UpdateSettings();
      } else {
        WriteHoldingRegister(value);
      }
      break;
    case kInterruptEnable:
      if (dlab) {
        divisor_ = static_cast<uint16_t>((divisor_ & 0x00FF) | (value << 8));
        UpdateSettings();
      } else {
        WriteInterruptEnable(static_cast<uint8_t>(value & 0x0F));
      }
      break;
    case kLineControl:
      lcr_ = value;
      UpdateSettings();
      break;
    case kModemControl:
      mcr_ = static_cast<uint8_t>(value & 0x1F);
      break;
    case kScratch:
      scratch_ = value;
      break;
    default:
      // FCR of later parts, and the factory-test writes to LSR and MSR.
      break;
  }
  UpdateInterruptOutput();
}

uint8_t Uart8250::InterruptId() const {
  return kIirOfCauses[causes_ & ier_];
}

void Uart8250::UpdateSettings() {
  const LineSettings settings = DecodeSettings(lcr_, divisor_);
  if (settings == settings_) return;
  UseSettings(settings);
  if (line_ != nullptr) line_->Configure(settings_);
  // A first divisor starts the clock: a byte left waiting in THR goes out.
  StartShiftingIfIdle(machine_.Now());
  ScheduleArrival();
}

void Uart8250::UseSettings(const LineSettings& settings) {
  settings_ = settings;
  character_time_ = settings_.CharacterTime();
  data_mask_ = static_cast<uint8_t>((1u << settings_.data_bits) - 1u);
}

void Uart8250::WriteHoldingRegister(uint8_t value) {
  thr_ = value;
  thr_full_ = true;
  thr_sent_ahead_ = false;
  SetCause(kCauseHoldingEmpty, false);
  StartShiftingIfIdle(machine_.Now());
  // Waiting behind the byte that shifts, its place on the line is fixed too.
  if (thr_full_ && shifting_ && line_ != nullptr && line_->takes_bytes_ahead()) {
    line_->Send(static_cast<uint8_t>(thr_ & data_mask_), shifted_out_event_.due + character_time_);
    thr_sent_ahead_ = true;
  }
}

void Uart8250::WriteInterruptEnable(uint8_t value) {
  const bool enabling_thre = (value & kIerTransmitterEmpty) && !(ier_ & kIerTransmitterEmpty);
  ier_ = value;
  // Switching the THR empty interrupt on while THR is empty raises it again,
  // even when it was seen before: drivers re-arm transmission this way.
  if (enabling_thre && !thr_full_) SetCause(kCauseHoldingEmpty, true);
}

void Uart8250::StartShiftingIfIdle(Nanos start) {
  if (shifting_ || !thr_full_ || settings_.baud == 0) return;
  shift_register_ = thr_;
  thr_full_ = false;
  shifting_ = true;
  SetCause(kCauseHoldingEmpty, true);
  const Nanos on_line = start + character_time_;
  machine_.Schedule(&shifted_out_event_, on_line, 0, kTransmitLead);
  if (!thr_sent_ahead_ && line_ != nullptr && line_->takes_bytes_ahead()) {
    line_->Send(static_cast<uint8_t>(shift_register_ & data_mask_), on_line);
  }
  thr_sent_ahead_ = false;
}

void Uart8250::OnShiftedOut(void* self) {
  auto* uart = static_cast<Uart8250*>(self);
  const Nanos ended = uart->shifted_out_event_.due;
  uart->shifting_ = false;
  if (uart->line_ != nullptr && !uart->line_->takes_bytes_ahead()) {
    uart->line_->Send(static_cast<uint8_t>(uart->shift_register_ & uart->data_mask_), ended);
  }
  // A byte waiting in THR follows at once: from when this one ended, not from
  // when the event was handled, so that a late wake-up in wall time is not
  // added to every byte of a long frame.
  uart->StartShiftingIfIdle(ended);
  uart->UpdateInterruptOutput();
}

void Uart8250::ArrivalsChanged() { ScheduleArrival(); }

void Uart8250::ScheduleArrival() {
  const Nanos arrival = line_ == nullptr || settings_.baud == 0 ? kNever : line_->NextArrival();
  if (arrival == kNever) {
    machine_.Cancel(&arrival_event_);
    return;
  }
  machine_.Schedule(&arrival_event_, std::max(arrival, next_landing_));
}

void Uart8250::OnArrival(void* self) {
  auto* uart = static_cast<Uart8250*>(self);
  const Nanos now = uart->machine_.Now();
  if (uart->line_ != nullptr && uart->settings_.baud != 0 && uart->line_->NextArrival() <= now) {
    const auto byte = static_cast<uint8_t>(uart->line_->TakeArrival() & uart->data_mask_);
    // RBR not read in time: as on the chip, the new byte overwrites the one
    // waiting. Bytes the line lost ahead of this one are an overrun too.
    if (uart->Cause(kCauseReceived) || uart->line_->LostBeforeLastArrival()) {
      uart->SetCause(kCauseLineStatus, true);
    }
    uart->rbr_ = byte;
    uart->SetCause(kCauseReceived, true);
    // Counted from when the byte was due to land, for the same reason.
    uart->next_landing_ = uart->arrival_event_.due + uart->character_time_;
    uart->UpdateInterruptOutput();
  }
  uart->ScheduleArrival();
}

void Uart8250::SetModemLines(uint8_t lines) {
  const auto changed = static_cast<uint8_t>((msr_ ^ lines) & kMsrLines);
  uint8_t deltas = msr_ & kMsrDeltas;
  if (changed & kMsrCts) deltas |= kMsrDeltaCts;
  if (changed & kMsrDsr) deltas |= kMsrDeltaDsr;
  if (changed & kMsrDcd) deltas |= kMsrDeltaDcd;
  msr_ = static_cast<uint8_t>(lines | deltas);
  SetCause(kCauseModemStatus, deltas != 0);
}

}  // namespace platform
