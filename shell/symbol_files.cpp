#include "shell/symbol_files.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace shell {
namespace {

constexpr std::string_view kSymbolsOption = "--symbols=";
constexpr std::size_t kMaxPath = 1024;
// The extensions looked for beside a program, the one with source lines first.
constexpr const char* kBesideExtensions[] = {".DBG", ".LBL"};
// A message and "  Press a key..." fill the prompt line at most.
constexpr std::size_t kMessageRoom = console::kColumns - (sizeof console::kPressAKey - 1);

std::string_view FileNameOf(const char* path) {
  const std::string_view whole(path);
  const std::size_t slash = whole.find_last_of("/\\:");
  return slash == std::string_view::npos ? whole : whole.substr(slash + 1);
}

}  // namespace

void SymbolFiles::Load(const char* path) {
  const debugger::SymbolLoad loaded = debugger_.LoadSymbols(files_, path);
  if (loaded.ok()) return;
  std::array<char, kMessageRoom + 1> message{};
  const std::string_view name = FileNameOf(path);
  // The name gives way to the rest of the message.
  const int fixed = loaded.result == debugger::SymbolLoad::Result::kCannotOpen
                        ? std::snprintf(nullptr, 0, "Can't open the symbol file .")
                        : std::snprintf(nullptr, 0, "Can't read the symbols in , line %u.", unsigned{loaded.line});
  const int room = std::max(0, static_cast<int>(kMessageRoom) - fixed);
  const int shown = std::min(room, static_cast<int>(name.size()));
  if (loaded.result == debugger::SymbolLoad::Result::kCannotOpen) {
    std::snprintf(message.data(), message.size(), "Can't open the symbol file %.*s.", shown, name.data());
  } else {
    std::snprintf(message.data(), message.size(), "Can't read the symbols in %.*s, line %u.", shown, name.data(),
                  unsigned{loaded.line});
  }
  prompt_.ShowMessageAndWait(message.data());
}

void SymbolFiles::LoadGiven(std::span<const std::string_view> options) {
  for (const std::string_view option : options) {
    if (!option.starts_with(kSymbolsOption)) continue;
    std::array<char, kMaxPath> path{};
    const std::string_view given = option.substr(kSymbolsOption.size());
    if (given.size() >= path.size()) continue;
    std::copy(given.begin(), given.end(), path.begin());
    screen_.SaveScreen();
    Load(path.data());
    screen_.RestoreScreen();
  }
}

void SymbolFiles::LoadBeside(const char* program_path) {
  std::array<char, kMaxPath> path{};
  const std::size_t length = std::strlen(program_path);
  if (length + 5 > path.size()) return;
  std::memcpy(path.data(), program_path, length);
  // NAME.PRG, or NAME without an extension: NAME.DBG.
  const std::string_view name = FileNameOf(program_path);
  const std::size_t dot = name.rfind('.');
  const std::size_t stem = dot == std::string_view::npos ? length : length - name.size() + dot;
  for (const char* extension : kBesideExtensions) {
    std::memcpy(path.data() + stem, extension, std::strlen(extension) + 1);
    uint16_t handle = board_link::kNotOpen;
    if (!files_.FileSize({handle, path.data()}).ok) continue;
    debugger_.symbols.Clear();
    Load(path.data());
    return;
  }
}

}  // namespace shell
