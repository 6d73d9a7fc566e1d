/*
 * Splits one line into three words, checks their shape, and adds the name to the table under its
 * address.
 */
#include "debugger/symbols/label_file.h"

#include "debugger/symbols/record_fields.h"

namespace debugger {

bool TakeLabelLine(SymbolTable& table, std::string_view line) {
  WordCursor words{line};
  const std::string_view kind = words.Next();
  if (kind.empty()) return true;
  const std::string_view address = words.Next();
  const std::string_view name = words.Next();
  if (kind != "al" || !words.Next().empty() || name.size() < 2 || name[0] != '.') return false;
  const std::optional<uint32_t> value = ParseHex(address);
  if (!value) return false;
  // Checked after the shape, so "al 010000 .banked" is accepted and adds nothing, while a
  // malformed line still fails.
  if (*value > 0xFFFF) return true;
  const std::string_view label = name.substr(1);
  const SymbolKind symbol_kind = label.starts_with("__") ? SymbolKind::kLinker : SymbolKind::kLabel;
  return table.AddSymbol(label, static_cast<uint16_t>(*value), symbol_kind);
}

}  // namespace debugger
