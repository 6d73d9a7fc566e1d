/*
 * Cuts text into views and numbers for the symbol readers, copying no characters: words, keys and
 * values stay valid only as long as the line they were cut from. Both cursors consume their `rest`
 * as they go, so each call continues where the one before stopped. ParseRecord takes the keyword
 * with a WordCursor but scans the fields itself, because a quoted value may hold blanks and
 * commas. Numbers stay text until Number or a ListCursor passes them to ParseNumber.
 */
#include "debugger/symbols/record_fields.h"

namespace debugger {
namespace {

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

constexpr int DigitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

std::optional<uint32_t> ParseInBase(std::string_view text, int base) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    const int digit = DigitValue(c, base);
    if (digit < 0) return std::nullopt;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    // Tested after each digit: the value before it is at most 0xFFFFFFFF, so times 16 plus 15
    // still fits in 64 bits and cannot wrap unseen.
    if (value > 0xFFFFFFFF) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

std::optional<uint32_t> ParseHex(std::string_view text) {
  if (text.size() > 8) return std::nullopt;
  return ParseInBase(text, 16);
}

std::optional<uint32_t> ParseNumber(std::string_view text) {
  if (text.starts_with("0x") || text.starts_with("0X")) return ParseInBase(text.substr(2), 16);
  return ParseInBase(text, 10);
}

std::string_view WordCursor::Next() {
  std::size_t start = 0;
  while (start < rest.size() && IsBlank(rest[start])) ++start;
  std::size_t end = start;
  while (end < rest.size() && !IsBlank(rest[end])) ++end;
  const std::string_view word = rest.substr(start, end - start);
  rest.remove_prefix(end);
  return word;
}

// The first field wins when a key is given twice.
std::optional<std::string_view> Record::Text(std::string_view key) const {
  for (std::size_t i = 0; i < count; ++i) {
    if (fields[i].key == key) return fields[i].value;
  }
  return std::nullopt;
}

std::optional<uint32_t> Record::Number(std::string_view key) const {
  const std::optional<std::string_view> text = Text(key);
  if (!text) return std::nullopt;
  return ParseNumber(*text);
}

bool ParseRecord(std::string_view line, Record& record) {
  record.count = 0;
  WordCursor words{line};
  record.keyword = words.Next();
  if (record.keyword.empty()) return false;
  std::string_view rest = words.rest;
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  while (!rest.empty()) {
    const std::size_t equals = rest.find('=');
    if (equals == std::string_view::npos || equals == 0 || record.count == Record::kMaxFields) return false;
    const std::string_view key = rest.substr(0, equals);
    rest.remove_prefix(equals + 1);
    std::string_view value;
    if (!rest.empty() && rest.front() == '"') {
      const std::size_t close = rest.find('"', 1);
      if (close == std::string_view::npos) return false;
      value = rest.substr(1, close - 1);
      rest.remove_prefix(close + 1);
      if (!rest.empty() && rest.front() != ',') return false;
    } else {
      const std::size_t comma = rest.find(',');
      value = rest.substr(0, comma);
      rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma);
    }
    // A field without "=" in mid-line shows up here: in "name,id=0" the first "=" is the one of
    // id, and the key would be "name,id".
    if (key.find_first_of(", \t\"") != std::string_view::npos) return false;
    record.fields[record.count++] = {key, value};
    if (!rest.empty()) {
      rest.remove_prefix(1);  // the comma
      if (rest.empty()) return false;
    }
  }
  return true;
}

std::optional<uint32_t> ListCursor::Next() {
  if (rest.empty() || failed) return std::nullopt;
  const std::size_t plus = rest.find('+');
  const std::optional<uint32_t> value = ParseNumber(rest.substr(0, plus));
  rest.remove_prefix(plus == std::string_view::npos ? rest.size() : plus + 1);
  // The end and a bad number both return nullopt: "0+2" gives 0, 2, then nullopt, while "0+x"
  // gives 0, then nullopt with `failed` set.
  if (!value) failed = true;
  return value;
}

}  // namespace debugger
