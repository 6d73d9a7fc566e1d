// Symbol files of arbitrary content, label file or debug information. Each
// load must end, keep within the table's bounds, and be whole or nothing: a
// file that fails leaves the names and lines loaded before exactly as they
// were, and one that loads keeps them findable.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "debugger/symbols/symbol_file.h"
#include "debugger/symbols/symbol_table.h"

namespace {

using debugger::SymbolFileLoader;
using debugger::SymbolLoad;
using debugger::SymbolTable;

// Loaded before every input: a label and a source line the input must not disturb when it fails.
constexpr std::string_view kBefore =
    "version\tmajor=2,minor=0\n"
    "file\tid=0,name=\"before.s\",size=1,mtime=0x0,mod=0\n"
    "seg\tid=0,name=\"CODE\",start=0x00C000,size=0x0010\n"
    "span\tid=0,seg=0,start=0,size=3\n"
    "line\tid=0,file=0,line=7,span=0\n"
    "sym\tid=0,name=\"before\",addrsize=absolute,scope=0,def=0,val=0xC000,seg=0,type=lab\n";

void Check(bool condition, const char* what) {
  if (condition) return;
  __builtin_printf("symbols fuzzer: %s\n", what);
  std::abort();
}

struct Tables {
  SymbolTable table;
  SymbolFileLoader loader{table};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto* tables = new Tables;
  SymbolTable& table = tables->table;
  table.Clear();
  Check(tables->loader.LoadText(kBefore).ok(), "the table's own start does not load");
  const uint32_t symbols_before = table.symbol_count();

  const SymbolLoad loaded = tables->loader.LoadText({reinterpret_cast<const char*>(data), size});

  if (!loaded.ok()) {
    Check(loaded.line >= 1, "a failure without its line");
    Check(table.symbol_count() == symbols_before, "a failed file left symbols behind");
    // Every 61st address, and those the table started with.
    for (uint32_t address = 0xBFFE; address < SymbolTable::kAddresses + 0xBFFE; address += address < 0xC004 ? 1 : 61) {
      const auto at = static_cast<uint16_t>(address);
      const bool before = at == 0xC000;
      Check(table.NameAt(at) == (before ? "before" : ""), "a failed file changed a name");
      const bool line_before = at >= 0xC000 && at <= 0xC002;
      Check(table.LineAt(at).line == (line_before ? 7u : 0u), "a failed file changed a line");
    }
  }
  // Loaded or not, the names are found by their own names (the first few:
  // each look is a search through them all).
  Check(table.AddressOf("before").has_value(), "a name loaded before is lost");
  int looked = 0;
  for (uint32_t address = 0; address < SymbolTable::kAddresses; address += 7) {
    const std::string_view name = table.NameAt(static_cast<uint16_t>(address));
    Check(name.size() <= SymbolTable::kMaxNameLength, "a name longer than the limit");
    if (!name.empty() && looked++ < 64) Check(table.AddressOf(name).has_value(), "a name shown that is not found");
  }
  return 0;
}
