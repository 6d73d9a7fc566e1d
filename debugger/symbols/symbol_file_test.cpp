// The symbol files as ld65 writes them, and as they arrive damaged: which
// names and lines each address gets, and the line a bad file fails at,
// leaving the table as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "debugger/symbols/symbol_file.h"
#include "debugger/symbols/symbol_table.h"

namespace debugger {
namespace {

const std::string kVersion = "version\tmajor=2,minor=0\n";
// Spans count from the segment's start, 0x8000, so start=3 with size=2 means 0x8003 and 0x8004.
const std::string kCode =
    "file\tid=0,name=\"/home/dev/game/main.s\",size=100,mtime=0x0,mod=0\n"
    "seg\tid=0,name=\"CODE\",start=0x008000,size=0x0100,addrsize=absolute,type=ro\n";

// The table stands before the loader: the loader keeps a reference to it, and members are built in
// this order and destroyed in reverse.
struct Symbols {
  SymbolTable table;
  SymbolFileLoader loader{table};
};

// Far too big for the stack.
std::unique_ptr<Symbols> Loaded(const std::string& text) {
  auto symbols = std::make_unique<Symbols>();
  EXPECT_TRUE(symbols->loader.LoadText(text).ok()) << text;
  return symbols;
}

// The order of the records works against the expected answers: the wide span's line precedes the
// narrow one's, and SCREEN and __CODE_LOAD__ precede the labels at their addresses. A table that
// kept the first entry would fail here.
TEST(SymbolFile, NamesAndLinesOfEachAddress) {
  const auto symbols = Loaded(
      kVersion + kCode +
      "span\tid=0,seg=0,start=0,size=3\n"
      "span\tid=1,seg=0,start=0,size=64\n"   // a whole .proc's bytes
      "span\tid=2,seg=0,start=3,size=2\n"
      "span\tid=3,seg=0,start=0x50,size=2\n"
      "line\tid=0,file=0,line=40,span=1\n"
      "line\tid=1,file=0,line=12,span=0+2\n"
      "line\tid=2,file=0,line=90,type=2,span=3\n"  // inside a macro
      "line\tid=3,file=0,line=13\n"                // no bytes: no address
      "sym\tid=0,name=\"SCREEN\",addrsize=absolute,scope=0,def=0,val=0x8000,type=equ\n"
      "sym\tid=1,name=\"start\",addrsize=absolute,scope=0,def=0,val=0x8000,seg=0,type=lab\n"
      "sym\tid=2,name=\"__CODE_LOAD__\",addrsize=absolute,scope=0,def=0,val=0x8003,type=equ\n"
      "sym\tid=3,name=\"decode\",addrsize=absolute,scope=0,def=0,val=0x8003,seg=0,type=lab\n"
      "sym\tid=4,name=\"printf\",addrsize=absolute,scope=0,def=0,type=imp\n"
      "sym\tid=5,name=\"far\",addrsize=far,scope=0,def=0,val=0x12000,type=lab\n"
      "scope\tid=0,name=\"\",mod=0,size=64\n"
      "info\tcsym=0,file=1\n");
  const SymbolTable& table = symbols->table;
  struct Case {
    const char* what;
    uint16_t address;
    std::string_view name;
    uint32_t line;
  };
  const Case cases[] = {
      {"a label wins over a value and the narrowest span over the proc's", 0x8000, "start", 12},
      {"a line of several spans names each", 0x8003, "decode", 12},
      {"the proc's line where no narrower one is", 0x8010, "", 40},
      {"a macro's own line only where no other stands", 0x8050, "", 90},
      {"nothing past the spans", 0x8040, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(table.NameAt(c.address), c.name);
    EXPECT_EQ(table.LineAt(c.address).line, c.line);
  }
  EXPECT_EQ(table.LineAt(0x8000).file, "main.s") << "the file's own name, without its directories";
  EXPECT_EQ(table.AddressOf("SCREEN"), 0x8000) << "a name that is not shown is still found";
  EXPECT_EQ(table.AddressOf("Decode"), 0x8003) << "in another case, when no exact one is there";
  EXPECT_FALSE(table.AddressOf("printf")) << "an import has no value of its own";
  EXPECT_FALSE(table.AddressOf("far")) << "beyond the 6502's addresses";
}

// Three symbols are called "loop"; their scopes lead through `parent` to the whole names, as scope
// 2 is inner, inside main: main::inner::loop. "@cheap" has a `parent` symbol and no scope, and is
// looked up by its short name. The sym=3 of inner is not among the records, which must not fail
// the load.
TEST(SymbolFile, NamesInsideScopesAreFoundByTheirWholeNames) {
  // .proc main (loop, @cheap, .proc inner (loop)), .proc other (loop), as ca65 and ld65 write them.
  const auto symbols = Loaded(
      kVersion +
      "scope\tid=0,name=\"\",mod=0,size=13\n"
      "scope\tid=1,name=\"main\",mod=0,type=scope,size=9,parent=0,sym=6\n"
      "scope\tid=2,name=\"inner\",mod=0,type=scope,size=2,parent=1,sym=3\n"
      "scope\tid=3,name=\"other\",mod=0,type=scope,size=4,parent=0,sym=1\n"
      "sym\tid=0,name=\"loop\",addrsize=absolute,size=1,scope=3,def=4,val=0x1009,seg=0,type=lab\n"
      "sym\tid=1,name=\"other\",addrsize=absolute,size=4,scope=0,def=9,val=0x1009,seg=0,type=lab\n"
      "sym\tid=2,name=\"loop\",addrsize=absolute,size=1,scope=2,def=8,val=0x1006,seg=0,type=lab\n"
      "sym\tid=4,name=\"@cheap\",addrsize=absolute,size=1,parent=5,def=3,val=0x1003,seg=0,type=lab\n"
      "sym\tid=5,name=\"loop\",addrsize=absolute,size=1,scope=1,def=13,val=0x1000,seg=0,type=lab\n"
      "sym\tid=6,name=\"main\",addrsize=absolute,size=9,scope=0,def=2,val=0x1000,seg=0,type=lab\n");
  const SymbolTable& table = symbols->table;
  // The loop at 0x1000 is listed before main, so the kind must decide, not the order in the file.
  EXPECT_EQ(table.NameAt(0x1000), "main") << "the scope's own label over the one inside it";
  EXPECT_EQ(table.NameAt(0x1009), "other");
  EXPECT_EQ(table.NameAt(0x1006), "loop") << "inside a scope, the short name is shown";
  EXPECT_EQ(table.AddressOf("main::loop"), 0x1000);
  EXPECT_EQ(table.AddressOf("main::inner::loop"), 0x1006);
  EXPECT_EQ(table.AddressOf("other::loop"), 0x1009);
  EXPECT_EQ(table.AddressOf("loop"), 0x1009) << "a short name shared by several: the first in the file";
  EXPECT_EQ(table.AddressOf("@cheap"), 0x1003);
}

// Each line ends in CR LF, so the loader must drop the CR, also from the empty line, before the
// words are cut. The label for 0x10000 is left out without failing the load, and a label file
// gives addresses no source lines.
TEST(SymbolFile, LabelFilesOfTheLinker) {
  const auto symbols = Loaded(
      "al 008000 .__CODE_LOAD__\r\n"
      "al 008000 .reset\r\n"
      "\r\n"
      "al 010000 .banked\r\n"
      "al 00000A .counter\r\n");
  const SymbolTable& table = symbols->table;
  EXPECT_EQ(table.NameAt(0x8000), "reset") << "the linker's own names give way";
  EXPECT_EQ(table.NameAt(0x000A), "counter");
  EXPECT_FALSE(table.AddressOf("banked"));
  EXPECT_EQ(table.LineAt(0x8000).line, 0u);
}

TEST(SymbolFile, ABadFileNamesItsLineAndLeavesTheTableAsItWas) {
  const std::string good_span = "span\tid=0,seg=0,start=0,size=1\n";
  const std::string long_name(SymbolTable::kMaxNameLength + 1, 'n');
  struct Case {
    const char* what;
    std::string text;
    uint32_t line;
  };
  const Case cases[] = {
      {"a label line of another kind", "al 008000 .ok\nxx 008001 .what\n", 2},
      {"a label without its dot", "al 008000 start\n", 1},
      {"an address that is no number", "al 00C0ZZ .start\n", 1},
      {"a version this reader does not know", "version\tmajor=3,minor=0\n", 1},
      {"a record without its fields' equals signs", kVersion + "file\tid=0,name\n", 2},
      {"a string cut short", kVersion + kCode + "sym\tid=0,name=\"wai", 4},
      {"a span without its size", kVersion + kCode + "span\tid=0,seg=0,start=0\n", 4},
      {"a line that names a span never given", kVersion + kCode + good_span + "line\tid=0,file=0,line=3,span=7\n", 5},
      {"a span in a segment never given",
       kVersion + "file\tid=0,name=\"a.s\"\nspan\tid=0,seg=4,start=0,size=1\nline\tid=0,file=0,line=1,span=0\n", 4},
      {"a line of a file never given", kVersion + kCode + good_span + "line\tid=0,file=9,line=3,span=0\n", 5},
      {"a span list that does not scan", kVersion + kCode + good_span + "line\tid=0,file=0,line=3,span=0+x\n", 5},
      {"a file id given twice", kVersion + kCode + "file\tid=0,name=\"b.s\"\n", 4},
      {"a name too long to keep", "al 008000 ." + long_name + "\n", 1},
      {"a line too long to read", "al 008000 .ok\n" + std::string(SymbolFileLoader::kMaxLineLength + 1, ' ') + "\n", 2},
      {"records before the version", "file\tid=0,name=\"a.s\"\nversion\tmajor=2,minor=0\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto symbols = Loaded("al 00C000 .before\n");
    const SymbolLoad loaded = symbols->loader.LoadText(c.text);
    EXPECT_EQ(loaded.result, SymbolLoad::Result::kBadLine);
    EXPECT_EQ(loaded.line, c.line);
    EXPECT_EQ(symbols->table.NameAt(0xC000), "before");
    EXPECT_EQ(symbols->table.NameAt(0x8000), "") << "nothing of the bad file stays";
    EXPECT_EQ(symbols->table.symbol_count(), 1u);
  }
}

TEST(SymbolFile, ManyWideSpansCostNoMoreThanTheAddresses) {
  // A hostile file: every line over all 64 KB. Each address is painted once.
  std::string text = kVersion + "file\tid=0,name=\"a.s\"\nseg\tid=0,start=0\nspan\tid=0,seg=0,start=0,size=65536\n";
  // 40000 ranges stay below kMaxSourceRanges, 49152. Painted one by one over 65536 addresses they
  // would take some 2.6 billion writes; with the skip table there are 65536.
  for (int i = 0; i < 40000; ++i) text += "line\tfile=0,line=" + std::to_string(i + 1) + ",span=0\n";
  const auto symbols = Loaded(text);
  // Asks only that some line is there: the ranges are equal in width and start, and the sort
  // leaves their order open.
  EXPECT_NE(symbols->table.LineAt(0xFFFF).line, 0u);
}

}  // namespace
}  // namespace debugger
