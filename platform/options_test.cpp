/*
 * Checks ParseOptions from the outside, largely through tables of argument words and the result
 * they must give. Parse puts a program name in front and hands back the whole OptionsResult, from
 * which the tests read the tail, the fields or the error text. Error lines are mostly compared as
 * complete strings, so a change of wording in the parser has to be made here too. Some tests also
 * search the usage text for option names.
 */
#include "platform/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// ParseOptions skips argv[0], hence the name put in front. The vector dies on return, but the
// views and pointers in the result refer to the characters of the words, not to the vector, so
// they stay good as long as the caller's strings do.
OptionsResult Parse(std::vector<const char*> words) {
  words.insert(words.begin(), "quiv");
  return ParseOptions(static_cast<int>(words.size()), words.data());
}

TEST(Options, OptionsStandAnywhereAndTheOtherWordsBecomeTheTail) {
  // After a lone "--", the words "--mono" and "-5" land in the tail although they start with "-".
  // An empty word still adds its blank, which gives a tail of one character.
  const struct {
    const char* what;
    std::vector<const char*> words;
    std::string tail;
    std::string_view com2;
  } cases[] = {
      {"nothing", {}, "", ""},
      {"a port", {"3"}, " 3", ""},
      {"port and interrupt", {"3", "5"}, " 3 5", ""},
      {"option first", {"--com2=/dev/ttyUSB0", "2"}, " 2", "/dev/ttyUSB0"},
      {"option after the port", {"2", "--com2=/dev/ttyUSB0"}, " 2", "/dev/ttyUSB0"},
      {"option between the digits", {"2", "--com2=sim", "3"}, " 2 3", "sim"},
      {"a lone -- ends the options", {"--", "--mono", "4"}, " --mono 4", ""},
      {"-- after the port", {"2", "--", "-5"}, " 2 -5", ""},
      {"-- at the end", {"--quiet", "--"}, "", ""},
      {"a second -- is a word", {"--", "--"}, " --", ""},
      {"an empty word", {""}, " ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const OptionsResult result = Parse(c.words);
    ASSERT_TRUE(result.ok) << result.Error();
    EXPECT_EQ(result.options.CommandTail(), c.tail);
    EXPECT_EQ(result.options.com_endpoints[1], c.com2);
  }
}

TEST(Options, TailIsCutAt126Characters) {
  const std::string long_word(200, 'x');
  const OptionsResult result = Parse({"1", long_word.c_str()});
  ASSERT_TRUE(result.ok);
  // The three characters of " 1 " leave 126 - 3 = 123 for the x's. The cut is not an error, so
  // `ok` is still true.
  EXPECT_EQ(result.options.CommandTail(), " 1 " + std::string(123, 'x'));
}

TEST(Options, PlatformOptionsSetTheirFields) {
  const OptionsResult result = Parse({"--mono", "--quiet", "--com2=tcp:board.local:4000", "1",
                                      "--com1=sim", "--com3-irq=5", "--com4-irq=7"});
  ASSERT_TRUE(result.ok);
  EXPECT_TRUE(result.options.monochrome);
  EXPECT_TRUE(result.options.quiet);
  EXPECT_FALSE(result.options.help);
  EXPECT_FALSE(result.options.version);
  EXPECT_EQ(result.options.com_endpoints[0], "sim");
  EXPECT_EQ(result.options.com_endpoints[1], "tcp:board.local:4000");
  EXPECT_EQ(result.options.com_endpoints[2], "");
  // COM1 and COM2 were given no line and keep 0; the 5 and the 7 land in slots 2 and 3, for COM3
  // and COM4.
  EXPECT_EQ(result.options.com_irq_lines, (std::array<int, 4>{0, 0, 5, 7}));
  EXPECT_EQ(result.options.CommandTail(), " 1");

  for (const char* help : {"--help", "-h"}) EXPECT_TRUE(Parse({"2", help}).options.help) << help;
  EXPECT_TRUE(Parse({"1", "--version"}).options.version);
  EXPECT_FALSE(Parse({}).options.monochrome);
}

TEST(Options, MistakesGiveOneLineNamingTheWord) {
  // The quoted word is the name before '=', so "--frob=1" is reported as '--frob'. Without a "--"
  // in front, "-5" is looked up as an option, and so is a lone "-".
  const struct {
    std::vector<const char*> words;
    std::string error;
  } cases[] = {
      {{"--frob"}, "quiv: unknown option '--frob' (try --help)"},
      {{"--mono", "--frob=1", "3"}, "quiv: unknown option '--frob' (try --help)"},
      {{"2", "-x"}, "quiv: unknown option '-x' (try --help)"},
      {{"1", "-"}, "quiv: unknown option '-' (try --help)"},
      {{"-5"}, "quiv: unknown option '-5' (try --help)"},
      {{"--com5=sim"}, "quiv: unknown option '--com5' (try --help)"},
      {{"--Mono"}, "quiv: unknown option '--Mono' (try --help)"},
      {{"--mono=yes"}, "quiv: option '--mono' takes no value (try --help)"},
      {{"-h=1"}, "quiv: option '-h' takes no value (try --help)"},
      {{"--com1"}, "quiv: option '--com1' needs a value, as in --com1=sim (try --help)"},
      {{"3", "--com3="}, "quiv: option '--com3' needs a value, as in --com1=sim (try --help)"},
      {{"--com3-irq"}, "quiv: option '--com3-irq' needs an interrupt line 3-7, as in --com3-irq=5"},
      {{"--com3-irq=2"}, "quiv: option '--com3-irq' needs an interrupt line 3-7, as in --com3-irq=5"},
      {{"--com1-irq=8"}, "quiv: option '--com1-irq' needs an interrupt line 3-7, as in --com3-irq=5"},
      {{"--com2-irq=55"}, "quiv: option '--com2-irq' needs an interrupt line 3-7, as in --com3-irq=5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const OptionsResult result = Parse(c.words);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.Error(), c.error);
  }
}

TEST(Options, ScriptAndLoadNameTheirFileOneAtATime) {
  const OptionsResult script = Parse({"--script=-", "2"});
  ASSERT_TRUE(script.ok);
  // The value "-" passes through unchanged; ParseOption asks only that a file name is not empty.
  EXPECT_EQ(script.options.script, "-");
  EXPECT_TRUE(script.options.Scripted());
  EXPECT_EQ(script.options.CommandTail(), " 2");
  const OptionsResult load = Parse({"--com1=/dev/ttyUSB0", "--load=game.prg"});
  ASSERT_TRUE(load.ok);
  EXPECT_EQ(load.options.load, "game.prg");
  EXPECT_FALSE(Parse({"1"}).options.Scripted());

  // The last case gives --load first, yet the message still quotes --script: its text is fixed,
  // whichever of the two came first.
  const struct {
    std::vector<const char*> words;
    std::string error;
  } mistakes[] = {
      {{"--script"}, "quiv: option '--script' needs a file name (try --help)"},
      {{"--load="}, "quiv: option '--load' needs a file name (try --help)"},
      {{"--load=a.prg", "--script=s"}, "quiv: '--script' and --load cannot be used together (try --help)"},
  };
  for (const auto& c : mistakes) {
    SCOPED_TRACE(c.error);
    const OptionsResult result = Parse(c.words);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.Error(), c.error);
  }
  for (const char* option : {"--script=FILE", "--load=FILE"}) {
    EXPECT_NE(UsageText().find(option), std::string_view::npos) << option;
  }
}

TEST(Options, AVeryLongWordIsCutSoThatTheReasonStillShows) {
  // 5002 characters against an error buffer of 160: unless the word is shortened first, snprintf
  // would cut off the closing text that the last check looks for.
  const std::string word = "--" + std::string(5000, 'z');
  const OptionsResult result = Parse({word.c_str()});
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.Error().starts_with("quiv: unknown option '--zzz"));
  EXPECT_TRUE(result.Error().ends_with("zzz...' (try --help)")) << result.Error();
}

TEST(Options, UsageNamesEveryOption) {
  // This list is kept by hand, so an option added to the parser's table is not covered until it is
  // named here.
  for (const char* option : {"--mono", "--quiet", "--comN=WHERE", "--comN-irq=LINE", "--help", "-h",
                             "--version", "PORT [IRQ]"}) {
    EXPECT_NE(UsageText().find(option), std::string_view::npos) << option;
  }
}

TEST(Options, TheConsoleScreenTakesItsFile) {
  const OptionsResult result = Parse({"--console-screen=shots/console.png", "2"});
  ASSERT_TRUE(result.ok);
  // Reads up to the null, so it also shows that the pointer's text ends where the argument does.
  // Without the option the pointer is null, not an empty string.
  EXPECT_STREQ(result.options.console_screen, "shots/console.png");
  EXPECT_EQ(result.options.CommandTail(), " 2");
  EXPECT_EQ(Parse({}).options.console_screen, nullptr);
  const OptionsResult empty = Parse({"--console-screen="});
  EXPECT_FALSE(empty.ok);
  EXPECT_EQ(empty.Error(), "quiv: option '--console-screen' needs a file, as in --console-screen=console.png");
  EXPECT_NE(UsageText().find("--console-screen=FILE.png"), std::string_view::npos);
}

}  // namespace
}  // namespace platform
