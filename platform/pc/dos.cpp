/*
 * Copies the command tail and the program's options at construction, each cut to its capacity,
 * prints text through the console if one is set, and ends the program by throwing.
 */
#include "platform/pc/dos.h"

#include <algorithm>
#include <cstring>

namespace platform {

Dos::Dos(Machine& machine, std::string_view command_tail, const char* current_directory,
         std::span<const std::string_view> program_options)
    : machine_(machine), files_(current_directory) {
  tail_length_ = std::min<std::size_t>(command_tail.size(), kTailCapacity);
  std::copy_n(command_tail.data(), tail_length_, tail_.data());
  option_count_ = std::min(program_options.size(), kMaxProgramOptions);
  // Only the views are copied; the characters they point at must outlive this object.
  std::copy_n(program_options.begin(), option_count_, options_.begin());
}

void Dos::PrintString(const char* text, CallSite where) {
  machine_.Touch(where);
  const char* end = std::strchr(text, '$');
  // Without a '$' the text is printed up to its null.
  std::size_t length = end ? static_cast<std::size_t>(end - text) : std::strlen(text);
  if (console_) console_->Write(std::string_view(text, length));
}

void Dos::Terminate(uint8_t exit_code) {
  machine_.Touch(CallSite::current());
  throw ProgramTerminated{exit_code};
}

}  // namespace platform
