// The small pieces of text the symbol files are made of: words apart by
// blanks or tabs, numbers in decimal, 0x-hexadecimal or bare hexadecimal,
// and the debug information's "key=value,key=value" fields with their
// quoted strings and "1+2+3" lists.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace debugger {

// Bare hexadecimal, up to eight digits.
std::optional<uint32_t> ParseHex(std::string_view text);
// Decimal, or hexadecimal after "0x"; at most 0xFFFFFFFF.
std::optional<uint32_t> ParseNumber(std::string_view text);

struct WordCursor {
  std::string_view rest;
  // The next word, or empty at the end.
  std::string_view Next();
};

// One record of the debug information: its keyword and its fields, a
// string's value without its quotes.
struct Record {
  static constexpr std::size_t kMaxFields = 24;
  struct Field {
    std::string_view key;
    std::string_view value;
  };
  std::string_view keyword;
  std::array<Field, kMaxFields> fields{};
  std::size_t count = 0;

  // The value of `key`, or nullopt when the record has none.
  std::optional<std::string_view> Text(std::string_view key) const;
  // nullopt when absent or not a number; `present` tells the two apart.
  std::optional<uint32_t> Number(std::string_view key) const;
  bool Has(std::string_view key) const { return Text(key).has_value(); }
};

// False for a line that is no record: no keyword, a field without "=", an
// unclosed quote, more than kMaxFields fields.
bool ParseRecord(std::string_view line, Record& record);

// The numbers of a "1+2+3" list, one at a time.
struct ListCursor {
  std::string_view rest;
  bool failed = false;
  // The next number, or nullopt at the end or (with `failed`) at one that does not scan.
  std::optional<uint32_t> Next();
};

}  // namespace debugger
