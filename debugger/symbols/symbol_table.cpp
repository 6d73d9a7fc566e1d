/*
 * Appends symbols, files and ranges to fixed arrays and lets Commit turn them into per-address
 * lookups. begun_ holds the counts as of the last Begin, Commit or Clear; whatever lies past it is
 * pending, and the lookups do not see it. The per-address tables hold positions in the arrays, so
 * committed entries must not move: Commit sorts only the ranges added since the mark. Names lie in
 * a shared pool, which is rewound together with the counts.
 */
#include "debugger/symbols/symbol_table.h"

#include <algorithm>

namespace debugger {
namespace {

constexpr char FoldCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; }

bool SameButCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

}  // namespace

void SymbolTable::Clear() {
  pool_used_ = 0;
  symbol_count_ = 0;
  range_count_ = 0;
  file_count_ = 0;
  name_at_.fill(0);
  line_at_.fill(0);
  begun_ = {};
}

void SymbolTable::Begin() { begun_ = {symbol_count_, range_count_, file_count_, pool_used_}; }

// Turning back the counts is enough, since the Add... calls leave name_at_ and line_at_ alone
// until Commit.
void SymbolTable::Abandon() {
  symbol_count_ = begun_.symbols;
  range_count_ = begun_.ranges;
  file_count_ = begun_.files;
  pool_used_ = begun_.pool;
}

std::optional<uint32_t> SymbolTable::Store(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength || kNamePoolSize - pool_used_ < name.size()) return std::nullopt;
  const uint32_t offset = pool_used_;
  std::copy(name.begin(), name.end(), pool_.begin() + offset);
  pool_used_ += static_cast<uint32_t>(name.size());
  return offset;
}

bool SymbolTable::AddSymbol(std::string_view name, uint16_t address, SymbolKind kind) {
  if (symbol_count_ == kMaxSymbols) return false;
  const std::optional<uint32_t> stored = Store(name);
  if (!stored) return false;
  symbols_[symbol_count_++] = {*stored, static_cast<uint16_t>(name.size()), address, kind};
  return true;
}

std::optional<uint16_t> SymbolTable::AddSourceFile(std::string_view name) {
  if (file_count_ == kMaxSourceFiles) return std::nullopt;
  // Only the file's own name is shown: the directories would crowd the line out.
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (name.size() > kMaxNameLength) name = name.substr(0, kMaxNameLength);
  uint32_t offset = pool_used_;
  // Store refuses an empty name, but "src/" leaves one here; the file is still kept, with length
  // 0, so that its ranges have an index to refer to.
  if (!name.empty()) {
    const std::optional<uint32_t> stored = Store(name);
    if (!stored) return std::nullopt;
    offset = *stored;
  }
  files_[file_count_] = {offset, static_cast<uint16_t>(name.size())};
  return static_cast<uint16_t>(file_count_++);
}

bool SymbolTable::AddSourceRange(uint16_t first, uint32_t size, uint16_t file, uint32_t line, bool weak) {
  if (range_count_ == kMaxSourceRanges || file >= file_count_ || size == 0) return false;
  // Computed in 32 bits: first 0xFFF0 with size 0x20 ends at 0x1000F and is cut to 0xFFFF, where
  // 16 bits would wrap to 0x000F.
  const uint32_t last = std::min<uint32_t>(uint32_t{first} + size - 1, kAddresses - 1);
  ranges_[range_count_++] = {first, static_cast<uint16_t>(last), file, weak, line};
  return true;
}

bool SymbolTable::PaintsFirst(const SourceRange& a, const SourceRange& b) {
  if (a.weak != b.weak) return b.weak;
  if (a.last - a.first != b.last - b.first) return a.last - a.first < b.last - b.first;
  return a.first < b.first;
}

// An entry of skip_ that points to itself is unpainted; the extra one at 0x10000 is never painted
// and stops the search. The walk shortens the chain as it goes: with 0 to 2 painted and 3 free, a
// search from 0 sets skip_[0] to 2, moves there and then to 3.
uint32_t SymbolTable::Unpainted(uint32_t address) {
  while (skip_[address] != address) {
    skip_[address] = skip_[skip_[address]];
    address = skip_[address];
  }
  return address;
}

void SymbolTable::Commit() {
  for (uint32_t i = begun_.symbols; i < symbol_count_; ++i) {
    uint16_t& best = name_at_[symbols_[i].address];
    // Strictly less, so of two names of one kind the earlier stays, also one from a file committed
    // before.
    if (best == 0 || symbols_[best - 1].kind < symbols_[i].kind) best = static_cast<uint16_t>(i + 1);
  }
  // The narrowest range of an address paints it, each address once: the skip
  // table leads past the painted ones, so that a file of many wide ranges
  // costs no more than one of narrow ones.
  std::sort(ranges_.begin() + begun_.ranges, ranges_.begin() + range_count_, PaintsFirst);
  if (range_count_ != begun_.ranges) {
    for (uint32_t a = 0; a < skip_.size(); ++a) skip_[a] = a;
  }
  for (uint32_t i = begun_.ranges; i < range_count_; ++i) {
    const SourceRange& range = ranges_[i];
    for (uint32_t address = Unpainted(range.first); address <= range.last; address = Unpainted(address)) {
      // Each commit starts with all addresses unpainted, so its lines replace those of earlier
      // files where they overlap, whatever their width.
      line_at_[address] = static_cast<uint16_t>(i + 1);
      skip_[address] = address + 1;
    }
  }
  begun_ = {symbol_count_, range_count_, file_count_, pool_used_};
}

std::string_view SymbolTable::NameAt(uint16_t address) const {
  const uint16_t index = name_at_[address];
  if (index == 0) return {};
  const Symbol& symbol = symbols_[index - 1];
  return NameOf(symbol.name, symbol.length);
}

std::optional<uint16_t> SymbolTable::AddressOf(std::string_view name) const {
  // Only what Commit made visible: a file being added is not looked in.
  const uint32_t count = begun_.symbols;
  // A full pass for the exact spelling comes first; otherwise an earlier "start" would answer for
  // a later "START".
  for (uint32_t i = 0; i < count; ++i) {
    if (NameOf(symbols_[i].name, symbols_[i].length) == name) return symbols_[i].address;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (SameButCase(NameOf(symbols_[i].name, symbols_[i].length), name)) return symbols_[i].address;
  }
  return std::nullopt;
}

SourceLine SymbolTable::LineAt(uint16_t address) const {
  const uint16_t index = line_at_[address];
  if (index == 0) return {};
  const SourceRange& range = ranges_[index - 1];
  const SourceFile& file = files_[range.file];
  return {NameOf(file.name, file.length), range.line};
}

}  // namespace debugger
