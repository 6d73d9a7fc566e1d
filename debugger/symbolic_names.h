// Names where a debug command takes an address: ".NAME" in a typed line
// stands for the four hexadecimal digits of the symbol's address, so that
// U.main, G.start, .counter?, .counter=05 and P=.start read as U8000, G8005,
// 0010?, 0010=05 and P=8005. A name starts with a letter, "_" or "@" and goes
// on with those, digits and ":" (a name inside a scope: main::loop).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "debugger/debug_transcript.h"
#include "debugger/symbols/symbol_table.h"

namespace debugger {

// Each name of at least one character becomes four digits: the line at most doubles.
struct ResolvedLine {
  bool ok = false;  // false: a name the symbols do not know
  uint16_t length = 0;
  std::array<uint8_t, 2 * MaxCommandLength> text{};
};

ResolvedLine ResolveNames(const uint8_t* text, uint16_t length, const SymbolTable& symbols);

// How many characters of a name start at `text` (0: none does).
uint16_t NameLength(const uint8_t* text, uint16_t length);

// ".NAME" at `text`: its address; nullopt when there is no name there or the
// symbols do not know it. `used` is how many characters the dot and name took.
std::optional<uint16_t> AddressOfName(const uint8_t* text, uint16_t length, const SymbolTable& symbols,
                                      uint16_t& used);

}  // namespace debugger
