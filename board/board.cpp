/*
 * Decodes the serial bytes one at a time: expect_ says what the next byte means, and frame_
 * gathers the header up to its CR. StartFrame picks the path by the command's shape, EndHeader
 * acts on frames that are all header, and a memory write goes on through its data to EndWrite.
 * Replies are queued in transmitter_ with their start time and leave as the caller asks
 * NextSendTime and then calls TakeSend. Silence set in faults_ empties both directions through
 * PowerLost.
 */
#include "board/board.h"

namespace board {

Board::Board() {
  console_.Attach(Occupant::kMonitor, &monitor_);
  console_.Attach(Occupant::kGraphicsEditor, &editor_);
}

void Board::Receive(uint8_t byte, Nanos now) {
  // The console runs up to the moment of every byte that arrives, heard or not.
  console_.CatchUp(now);
  if (faults_.silent) {
    PowerLost();
    ++counters_.bytes_unheard;
    return;
  }
  ++counters_.bytes_received;
  // Counted before the switch moves expect_, so a zero is judged by the state it arrives in: one
  // in the CR's place or as a write's checksum is still inside the frame.
  CountZeroRun(byte);
  switch (expect_) {
    case Expect::kCommand:
      StartFrame(byte);
      break;
    case Expect::kValue:
      frame_.value = byte;
      expect_ = Expect::kFrameEnd;
      break;
    case Expect::kAddressLow:
      frame_.address = byte;
      expect_ = Expect::kAddressHigh;
      break;
    case Expect::kAddressHigh:
      frame_.address = static_cast<uint16_t>(frame_.address | byte << 8);
      expect_ = Expect::kLengthLow;
      break;
    case Expect::kLengthLow:
      frame_.length = byte;
      expect_ = Expect::kLengthHigh;
      break;
    case Expect::kLengthHigh:
      frame_.length = static_cast<uint16_t>(frame_.length | byte << 8);
      expect_ = Expect::kFrameEnd;
      break;
    case Expect::kFrameEnd:
      EndHeader(byte, now);
      break;
    case Expect::kData:
      // The index stays within the 64 KB buffer: a length is at most 65535, and this state ends
      // once that many bytes are in.
      incoming_[frame_.received++] = byte;
      frame_.checksum ^= byte;
      if (frame_.received == frame_.length) expect_ = Expect::kChecksum;
      break;
    case Expect::kChecksum:
      EndWrite(byte, now);
      break;
  }
}

Nanos Board::NextSendTime() const {
  return faults_.silent ? kNever : transmitter_.NextArrival();
}

uint8_t Board::TakeSend() {
  if (faults_.silent) {
    PowerLost();
    return 0;
  }
  // This 0 looks the same as a sent zero byte, so only NextSendTime tells whether anything waits.
  if (transmitter_.empty()) return 0;
  ++counters_.bytes_sent;
  return transmitter_.Take();
}

// Only zeros that arrive between frames can tell a resynchronisation from a
// block of zero data.
void Board::CountZeroRun(uint8_t byte) {
  if (byte != 0) {
    zero_run_ = 0;
    zero_run_counted_ = false;
    return;
  }
  // The count stops at the threshold. A run that reaches it inside a block is counted at its first
  // zero after the block.
  if (zero_run_ < kResyncRun) ++zero_run_;
  if (zero_run_ >= kResyncRun && !zero_run_counted_ && expect_ == Expect::kCommand) {
    ++counters_.resyncs_seen;
    zero_run_counted_ = true;
  }
}

void Board::StartFrame(uint8_t byte) {
  if (byte == 0) return;
  const Command command = kCommandByCharacter[byte];
  if (command == Command::kNone) {
    ++counters_.unknown_commands;
    return;
  }
  // A fresh Frame also clears received and checksum, which the last write left behind.
  frame_ = Frame{.command = command};
  switch (InfoOf(command).shape) {
    case FrameShape::kBare:
      expect_ = Expect::kFrameEnd;
      break;
    case FrameShape::kWithValue:
      expect_ = Expect::kValue;
      break;
    case FrameShape::kMemoryRead:
    case FrameShape::kMemoryWrite:
      expect_ = Expect::kAddressLow;
      break;
  }
}

void Board::EndHeader(uint8_t byte, Nanos now) {
  expect_ = Expect::kCommand;
  if (byte != kCarriageReturn) {
    ++counters_.malformed_frames;
    return;
  }
  if (InfoOf(frame_.command).shape == FrameShape::kMemoryWrite) {
    // An empty block must skip kData, which compares only after storing a byte: received would
    // already be 1 and miss the length 0.
    expect_ = frame_.length == 0 ? Expect::kChecksum : Expect::kData;
    return;
  }
  ++counters_.frames_taken;
  ++counters_.frames[static_cast<size_t>(frame_.command)];
  // Saved before it is overwritten, for the reset rule below. "7" then ":" gives no reset, but a
  // status poll between them brings it back.
  const Command previous = previous_command_;
  previous_command_ = frame_.command;
  switch (frame_.command) {
    case Command::kStatusPoll:
      Reply(status_, ReplyKind::kStatusPoll, now);
      break;
    case Command::kSetStatus:
      status_ = frame_.value;
      if (previous != Command::kPagingOn && previous != Command::kPagingOff) {
        console_.PressReset(now + Console::kResetDelay);
      }
      break;
    case Command::kReady:
      Reply(kAck, ReplyKind::kReady, now);
      break;
    case Command::kPagingOn:
    case Command::kPagingOff:
      paging_ = frame_.command == Command::kPagingOn;
      console_.SetPaging(paging_);
      break;
    case Command::kReadProgram:
    case Command::kReadVideo:
      ReplyRead(now);
      break;
    case Command::kNone:
    case Command::kWriteProgram:
    case Command::kWriteVideo:
      break;
  }
}

void Board::EndWrite(uint8_t checksum, Nanos now) {
  expect_ = Expect::kCommand;
  ++counters_.frames_taken;
  ++counters_.frames[static_cast<size_t>(frame_.command)];
  previous_command_ = frame_.command;
  // Asked before the checksum is judged, so every complete write consults the fault, even one
  // refused anyway.
  const bool refused = faults_.TakeRefusal();
  if (checksum != frame_.checksum) {
    ++counters_.writes_refused_checksum;
    Reply(kNak, ReplyKind::kWrite, now);
    return;
  }
  if (refused) {
    ++counters_.writes_refused_on_request;
    Reply(kNak, ReplyKind::kWrite, now);
    return;
  }
  std::span<uint8_t, kMemorySize> target = memory(InfoOf(frame_.command).space);
  for (uint32_t i = 0; i < frame_.length; ++i) {
    // The sum is 32 bits wide and wraps only here: address 0xFFFF with i = 1 gives 0x10000, stored
    // at 0x0000.
    target[(frame_.address + i) % kMemorySize] = incoming_[i];
  }
  ++counters_.writes_stored;
  console_.PcWrote(InfoOf(frame_.command).space, frame_.address, frame_.length, now);
  Reply(kAck, ReplyKind::kWrite, now);
}

void Board::Reply(uint8_t byte, ReplyKind kind, Nanos now) {
  const ReplyFaults faults = faults_.TakeForReply(kind, 1);
  if (!transmitter_.QueueByte(byte, now + processing_time_ + faults.delay, faults)) {
    ++counters_.replies_lost;
  }
}

void Board::ReplyRead(Nanos now) {
  // The extra byte is the XOR after the data: a read of 100 makes a reply of 101.
  const ReplyFaults faults = faults_.TakeForReply(ReplyKind::kRead, size_t{frame_.length} + 1);
  if (!transmitter_.QueueRead(memory(InfoOf(frame_.command).space), frame_.address,
                              frame_.length, now + processing_time_ + faults.delay, faults)) {
    ++counters_.replies_lost;
  }
}

// Without power the half-received frame and the unsent replies are gone.
void Board::PowerLost() {
  // Status, paging and memories stay as they are; frame_ may stay too, since StartFrame replaces
  // it.
  transmitter_.Clear();
  expect_ = Expect::kCommand;
  zero_run_ = 0;
  zero_run_counted_ = false;
}

}  // namespace board
