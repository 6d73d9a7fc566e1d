// The names of the program being debugged, as the 6502 toolchain's linker
// wrote them: labels and other symbols by address, and the source file and
// line each address of code came from.
//
// All storage is fixed: a name pool, the symbols and the source ranges, and
// for each of the 65536 processor addresses the index of its best name and of
// its narrowest source line, so that a listing looks up a name in one step.
// A file is added in one go: Begin, the Add... calls, then Commit, which
// paints the per-address tables; Abandon forgets everything added since
// Begin, so that a file that fails to parse leaves the table as it was.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace debugger {

// Which of several names for one address is shown: a label of code over a
// label inside a scope (a .proc's "loop"), both over an assigned value, all
// over a scope's label by its whole name ("main::loop", there to be looked up)
// and the linker's own names (__CODE_LOAD__ and the like).
enum class SymbolKind : uint8_t { kLinker = 0, kQualified = 1, kValue = 2, kScopeLabel = 3, kLabel = 4 };

struct SourceLine {
  std::string_view file;  // empty when the address has no line
  uint32_t line = 0;
};

class SymbolTable {
 public:
  static constexpr uint32_t kMaxSymbols = 16384;
  static constexpr uint32_t kMaxSourceRanges = 49152;
  static constexpr uint32_t kMaxSourceFiles = 1024;
  static constexpr uint32_t kNamePoolSize = 512 * 1024;
  // Longer names are kept whole in the pool but no listing shows more.
  static constexpr uint32_t kMaxNameLength = 255;
  static constexpr uint32_t kAddresses = 0x10000;

  SymbolTable() { Clear(); }
  SymbolTable(const SymbolTable&) = delete;
  SymbolTable& operator=(const SymbolTable&) = delete;

  void Clear();
  bool empty() const { return symbol_count_ == 0 && range_count_ == 0; }

  // Starts adding one file's names.
  void Begin();
  // False when a table is full or a name is empty or too long.
  bool AddSymbol(std::string_view name, uint16_t address, SymbolKind kind);
  // A source file; its index for AddSourceRange, or nullopt when full.
  std::optional<uint16_t> AddSourceFile(std::string_view name);
  // Addresses first .. first + size - 1 (at most to FFFF) came from `line` of the file.
  // A narrower range wins over a wider one, a macro's expansion (`weak`) over nothing only.
  bool AddSourceRange(uint16_t first, uint32_t size, uint16_t file, uint32_t line, bool weak);
  // Paints the names and lines added since Begin into the per-address tables.
  void Commit();
  // Forgets everything added since Begin.
  void Abandon();

  // The best name of an address, or empty.
  std::string_view NameAt(uint16_t address) const;
  // A name's address: the exact name first, then one that differs only in case.
  std::optional<uint16_t> AddressOf(std::string_view name) const;
  SourceLine LineAt(uint16_t address) const;

  uint32_t symbol_count() const { return symbol_count_; }

 private:
  struct Symbol {
    uint32_t name;  // offset in the pool
    uint16_t length;
    uint16_t address;
    SymbolKind kind;
  };
  struct SourceRange {
    uint16_t first;
    uint16_t last;
    uint16_t file;
    bool weak;
    uint32_t line;
  };
  struct SourceFile {
    uint32_t name;
    uint16_t length;
  };
  struct Mark {
    uint32_t symbols, ranges, files, pool;
  };

  std::string_view NameOf(uint32_t offset, uint16_t length) const { return {&pool_[offset], length}; }
  std::optional<uint32_t> Store(std::string_view name);
  // The order ranges paint in: strong before weak, narrow before wide.
  static bool PaintsFirst(const SourceRange& a, const SourceRange& b);
  // The first address from `address` on that this commit has not painted.
  uint32_t Unpainted(uint32_t address);

  std::array<char, kNamePoolSize> pool_{};
  uint32_t pool_used_ = 0;
  std::array<Symbol, kMaxSymbols> symbols_{};
  uint32_t symbol_count_ = 0;
  std::array<SourceRange, kMaxSourceRanges> ranges_{};
  uint32_t range_count_ = 0;
  std::array<SourceFile, kMaxSourceFiles> files_{};
  uint32_t file_count_ = 0;
  // Index + 1 into symbols_ and ranges_; 0: none.
  std::array<uint16_t, kAddresses> name_at_{};
  std::array<uint16_t, kAddresses> line_at_{};
  std::array<uint32_t, kAddresses + 1> skip_{};
  Mark begun_{};
};
static_assert(SymbolTable::kMaxSymbols < 0xFFFF && SymbolTable::kMaxSourceRanges < 0xFFFF,
              "the per-address tables hold an index + 1 in 16 bits");

}  // namespace debugger
