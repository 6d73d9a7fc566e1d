#include "platform/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

OptionsResult Parse(std::vector<const char*> words) {
  words.insert(words.begin(), "quiv");
  return ParseOptions(static_cast<int>(words.size()), words.data());
}

TEST(Options, WordsBecomeTheCommandTailAsDosBuildsIt) {
  const struct {
    std::vector<const char*> words;
    std::string tail;
  } cases[] = {
      {{}, ""},
      {{"3"}, " 3"},
      {{"3", "5"}, " 3 5"},
      {{"--mono", "2"}, " 2"},
      {{"2", "--mono"}, " 2 --mono"},  // options end at the first other word
      {{"--", "--mono", "4"}, " --mono 4"},
      {{"--quiet", "--"}, ""},
      {{"-x", "1"}, " -x 1"},
      {{""}, " "},
  };
  for (const auto& c : cases) {
    const OptionsResult result = Parse(c.words);
    ASSERT_TRUE(result.ok) << result.Error();
    EXPECT_EQ(result.options.CommandTail(), c.tail);
  }
}

TEST(Options, TailIsCutAt126Characters) {
  const std::string long_word(200, 'x');
  const OptionsResult result = Parse({"1", long_word.c_str()});
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.options.CommandTail(), " 1 " + std::string(123, 'x'));
}

TEST(Options, PlatformOptionsSetTheirFields) {
  const OptionsResult result =
      Parse({"--mono", "--quiet", "--com2=tcp:board.local:4000", "--com1=sim", "1"});
  ASSERT_TRUE(result.ok);
  EXPECT_TRUE(result.options.monochrome);
  EXPECT_TRUE(result.options.quiet);
  EXPECT_FALSE(result.options.help);
  EXPECT_FALSE(result.options.version);
  EXPECT_EQ(result.options.com_endpoints[0], "sim");
  EXPECT_EQ(result.options.com_endpoints[1], "tcp:board.local:4000");
  EXPECT_EQ(result.options.com_endpoints[2], "");
  EXPECT_EQ(result.options.CommandTail(), " 1");

  EXPECT_TRUE(Parse({"--help"}).options.help);
  EXPECT_TRUE(Parse({"--version"}).options.version);
  EXPECT_FALSE(Parse({}).options.monochrome);
}

TEST(Options, MistakesGiveOneLineNamingTheWord) {
  const struct {
    std::vector<const char*> words;
    std::string error;
  } cases[] = {
      {{"--frob"}, "quiv: unknown option '--frob' (try --help)"},
      {{"--mono", "--frob=1", "3"}, "quiv: unknown option '--frob' (try --help)"},
      {{"--com5=sim"}, "quiv: unknown option '--com5' (try --help)"},
      {{"--Mono"}, "quiv: unknown option '--Mono' (try --help)"},
      {{"--mono=yes"}, "quiv: option '--mono' takes no value (try --help)"},
      {{"--com1"}, "quiv: option '--com1' needs a value, as in --com1=sim (try --help)"},
      {{"--com3="}, "quiv: option '--com3' needs a value, as in --com1=sim (try --help)"},
  };
  for (const auto& c : cases) {
    const OptionsResult result = Parse(c.words);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.Error(), c.error);
  }
}

TEST(Options, AVeryLongUnknownOptionStillFitsItsLine) {
  const std::string word = "--" + std::string(500, 'z');
  const OptionsResult result = Parse({word.c_str()});
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.Error().starts_with("quiv: unknown option '--zzz"));
  EXPECT_LT(result.Error().size(), result.error.size());
}

TEST(Options, UsageNamesEveryOption) {
  for (const char* option :
       {"--mono", "--quiet", "--comN=WHERE", "--help", "--version", "PORT [IRQ]"}) {
    EXPECT_NE(UsageText().find(option), std::string_view::npos) << option;
  }
}

}  // namespace
}  // namespace platform
