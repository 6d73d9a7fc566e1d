// ld65's label file (-Ln): one label a line, "al 00C000 .start", the address
// in hexadecimal (up to 24 bits; those beyond the 6502's 16 are left out) and
// the name behind a dot.
#pragma once

#include <string_view>

#include "debugger/symbols/symbol_table.h"

namespace debugger {

// Adds the line's label; false for a line of another shape or a full table.
// An empty line adds nothing and is fine.
bool TakeLabelLine(SymbolTable& table, std::string_view line);

}  // namespace debugger
