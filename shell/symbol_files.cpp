/*
 * Loads symbol files into the debugger and shows what went wrong. LoadGiven and LoadBeside each
 * build a zero-terminated path in a fixed buffer and pass it to Load, which hands a failed result
 * to ShowFailure. LoadGiven saves and restores the screen around each file; LoadBeside leaves that
 * to its caller.
 */
#include "shell/symbol_files.h"

#include <algorithm>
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

std::string_view FileNameOf(std::string_view whole) {
  const std::size_t slash = whole.find_last_of("/\\:");
  return slash == std::string_view::npos ? whole : whole.substr(slash + 1);
}

}  // namespace

void SymbolFiles::Load(const char* path) {
  const debugger::SymbolLoad loaded = debugger_.LoadSymbols(files_, path);
  if (!loaded.ok()) ShowFailure(loaded, FileNameOf(path));
}

void SymbolFiles::ShowFailure(const debugger::SymbolLoad& loaded, std::string_view name) {
  const bool unopened = loaded.result == debugger::SymbolLoad::Result::kCannotOpen;
  // The name gives way to the rest of the message.
  const int fixed = unopened ? std::snprintf(nullptr, 0, "Can't open the symbol file .")
                             : std::snprintf(nullptr, 0, "Can't read the symbols in , line %u.", unsigned{loaded.line});
  // Without a name the first text takes 28 characters, so at most kMessageRoom - 28 of the name
  // are shown, and never a negative count, which printf would take as no limit.
  const int shown = std::min(std::max(0, static_cast<int>(kMessageRoom) - fixed), static_cast<int>(name.size()));
  std::array<char, kMessageRoom + 1> message{};
  if (unopened) {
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
    screen_.SaveScreen();
    // Strictly less, so that at least one zero of the cleared buffer remains to end the path.
    if (given.size() < path.size()) {
      std::copy(given.begin(), given.end(), path.begin());
      Load(path.data());
    } else {
      // No DOS path is that long.
      ShowFailure({debugger::SymbolLoad::Result::kCannotOpen}, FileNameOf(given));
    }
    screen_.RestoreScreen();
  }
}

void SymbolFiles::LoadBeside(const char* program_path) {
  std::array<char, kMaxPath> path{};
  const std::size_t length = std::strlen(program_path);
  // Room for the longest case, a name without an extension: four characters appended and the
  // terminating zero.
  if (length + 5 > path.size()) return;
  std::memcpy(path.data(), program_path, length);
  // NAME.PRG, or NAME without an extension: NAME.DBG.
  const std::string_view name = FileNameOf(program_path);
  const std::size_t dot = name.rfind('.');
  // The dot is sought in the file name alone, so a directory's dot cuts nothing: D.1/NAME.PRG has
  // length 12, name 8 and dot 4, which gives stem 8, and D.1/NAME keeps all its 8.
  const std::size_t stem = dot == std::string_view::npos ? length : length - name.size() + dot;
  for (const char* extension : kBesideExtensions) {
    std::memcpy(path.data() + stem, extension, std::strlen(extension) + 1);
    uint16_t handle = board_link::kNotOpen;
    if (!files_.FileSize({handle, path.data()}).ok) continue;
    // Reached only for a file that is there: with neither extension found, the old names stay. If
    // this file then fails to load, the next extension is not tried.
    debugger_.symbols.Clear();
    Load(path.data());
    return;
  }
}

}  // namespace shell
