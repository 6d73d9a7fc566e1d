/*
 * Carries out one editor command as a write of the request block, an optional pause and a read of
 * the same block, stopping at the first step that fails.
 */
#include "graphics/editor_mailbox.h"

namespace graphics {

bool EditorMailbox::WriteEditorMailbox() {
  if (!protocol_.WriteMemory(board_link::MemorySpace::kVideo, kEditorMailboxAddress, EditorRequest.data(),
                             kEditorMailboxSize, board_link::ExchangeKind::kMailbox)) {
    return false;
  }
  for (uint16_t i = 0; i < kTrailingZeros; ++i) serial_.SendByte(0x00);
  // The caller's pause starts only when the last zero has left, so queued bytes don't eat into it.
  serial_.WaitTxDrained();
  return true;
}

bool EditorMailbox::ReadEditorMailbox() {
  return protocol_.ReadMemory(board_link::MemorySpace::kVideo, kEditorMailboxAddress, kEditorMailboxSize,
                              EditorReply.data(), board_link::ExchangeKind::kMailbox);
}

bool EditorMailbox::Exchange(EditorCommand code, uint16_t pause_ticks) {
  EditorRequest[kCommandField] = static_cast<uint8_t>(code);
  if (!WriteEditorMailbox()) return false;
  ticks_.Delay(pause_ticks);
  if (!ReadEditorMailbox()) return false;
  // A reply that still carries 0xAA 0x55 is the request itself, not yet serviced, and counts as a
  // failure.
  return EditorReply[kMarkerField] == kServicedMarker[0] && EditorReply[kMarkerField + 1] == kServicedMarker[1];
}

bool EditorMailbox::EditorExchange(EditorCommand code) { return Exchange(code, kEditorPauseTicks); }

bool EditorMailbox::EditorExchangeNoPause(EditorCommand code) { return Exchange(code, 0); }

}  // namespace graphics
