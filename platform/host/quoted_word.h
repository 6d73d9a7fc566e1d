// A word of the command line as a one-line error message quotes it: long
// words are cut, so that the reason after them always fits the line.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

struct QuotedWord {
  static constexpr std::size_t kLongest = 60;

  int length;            // for printf's "%.*s"
  const char* data;
  const char* ellipsis;  // "..." when the word was cut, else ""
};

constexpr QuotedWord Quote(std::string_view word) {
  const bool cut = word.size() > QuotedWord::kLongest;
  return {static_cast<int>(cut ? QuotedWord::kLongest : word.size()), word.data(), cut ? "..." : ""};
}

}  // namespace platform
