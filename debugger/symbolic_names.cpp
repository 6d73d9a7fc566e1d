/*
 * Rewrites a command line so that the number scanner need not know about names. ResolveNames walks
 * the text and asks AddressOfName at each character, which in turn measures the name with
 * NameLength. A dot that no name follows is copied as it stands.
 */
#include "debugger/symbolic_names.h"

#include <string_view>

namespace debugger {
namespace {

constexpr bool StartsName(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '@';
}
// ':' for a name inside a scope, "main::loop".
constexpr bool GoesOnInName(uint8_t c) { return StartsName(c) || (c >= '0' && c <= '9') || c == ':'; }

constexpr char kDigits[] = "0123456789ABCDEF";

}  // namespace

uint16_t NameLength(const uint8_t* text, uint16_t length) {
  if (length == 0 || !StartsName(text[0])) return 0;
  uint16_t count = 1;
  while (count < length && GoesOnInName(text[count])) ++count;
  return count;
}

std::optional<uint16_t> AddressOfName(const uint8_t* text, uint16_t length, const SymbolTable& symbols,
                                      uint16_t& used) {
  used = 0;
  if (length < 2 || text[0] != '.') return std::nullopt;
  const uint16_t name_length = NameLength(text + 1, static_cast<uint16_t>(length - 1));
  if (name_length == 0) return std::nullopt;
  used = static_cast<uint16_t>(1 + name_length);
  return symbols.AddressOf(std::string_view(reinterpret_cast<const char*>(text + 1), name_length));
}

// The length must not exceed MaxCommandLength, because writes to the result are not checked
// against its size.
ResolvedLine ResolveNames(const uint8_t* text, uint16_t length, const SymbolTable& symbols) {
  ResolvedLine resolved;
  for (uint16_t i = 0; i < length;) {
    uint16_t used = 0;
    const std::optional<uint16_t> address =
        AddressOfName(text + i, static_cast<uint16_t>(length - i), symbols, used);
    // Both failures return nullopt; only `used` tells "no name here" from a name without a symbol.
    if (used == 0) {
      resolved.text[resolved.length++] = text[i++];
      continue;
    }
    if (!address) return resolved;
    // Leading zeros stay: 0x0010 becomes "0010".
    for (int shift = 12; shift >= 0; shift -= 4) resolved.text[resolved.length++] = kDigits[(*address >> shift) & 0xF];
    i = static_cast<uint16_t>(i + used);
  }
  resolved.ok = true;
  return resolved;
}

}  // namespace debugger
