// Reading a symbol file into the symbol table: ld65's label file or its debug
// information, told apart by the first line ("version" begins the debug
// information). A file is taken whole or not at all: one that cannot be read
// or does not parse leaves the table as it was and tells the number of the
// line it failed at. Bounded: lines of at most kMaxLineLength characters,
// files of at most kMaxFileSize bytes, and the table's own limits.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "debugger/symbols/debug_info_file.h"
#include "debugger/symbols/symbol_table.h"
#include "link/file_record.h"

namespace debugger {

struct SymbolLoad {
  enum class Result : uint8_t { kLoaded, kCannotOpen, kBadLine };
  Result result;
  uint32_t line = 0;  // with kBadLine: the line it failed at, counting from 1
  bool ok() const { return result == Result::kLoaded; }
};

class SymbolFileLoader {
 public:
  static constexpr uint32_t kMaxLineLength = 65536;
  // Ten times the debug information of a program that fills both banks.
  static constexpr uint32_t kMaxFileSize = 16u << 20;

  explicit SymbolFileLoader(SymbolTable& table) : table_(table), debug_info_(table) {}
  SymbolFileLoader(const SymbolFileLoader&) = delete;
  SymbolFileLoader& operator=(const SymbolFileLoader&) = delete;

  // Through the program's file services, as every file it reads.
  SymbolLoad LoadFile(board_link::FileServices& files, const char* path);
  // From text already in memory.
  SymbolLoad LoadText(std::string_view text);

 private:
  enum class Format : uint8_t { kNotYetKnown, kLabels, kDebugInfo };

  void Start();
  // The line without its end (LF, or CR LF); false when the file fails there.
  bool TakeLine(std::string_view line);
  SymbolLoad Finish();
  SymbolLoad Failed();

  SymbolTable& table_;
  DebugInfoReader debug_info_;
  Format format_ = Format::kNotYetKnown;
  uint32_t line_number_ = 0;
  std::array<char, kMaxLineLength> line_{};
  std::array<uint8_t, 16384> chunk_{};
};

}  // namespace debugger
