// One line about long work, made in fixed storage: what a bar on stderr or a
// terminal's title shows, without a heap allocation while the work goes on.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "platform/pc/progress.h"

namespace platform {

class ProgressText {
 public:
  static constexpr std::size_t kCapacity = 160;

  std::string_view view() const { return {chars_.data(), length_}; }
  const char* c_str() const { return chars_.data(); }

  void Append(std::string_view text) {
    const std::size_t n = std::min(text.size(), kCapacity - 1 - length_);
    std::copy_n(text.data(), n, chars_.data() + length_);
    length_ += n;
    chars_[length_] = '\0';
  }
  void Repeat(char c, int count) {
    for (int i = 0; i < count; ++i) Append({&c, 1});
  }
  // The name of the work, its end when it is long (where a file's own name
  // is), its control characters as '?': nothing of it ever reaches a
  // terminal as a sequence.
  void AppendName(std::string_view name, std::size_t longest) {
    if (name.size() > longest) {
      Append("...");
      name = name.substr(name.size() - (longest - 3));
    }
    for (char c : name) {
      const auto byte = static_cast<unsigned char>(c);
      Append(byte < 0x20 || byte >= 0x7F ? "?" : std::string_view(&c, 1));
    }
  }
  // printf-style figures.
  template <typename... Args>
  void AppendFormatted(const char* format, Args... args) {
    const int n = std::snprintf(chars_.data() + length_, kCapacity - length_, format, args...);
    if (n > 0) length_ = std::min(length_ + static_cast<std::size_t>(n), kCapacity - 1);
  }

 private:
  std::array<char, kCapacity> chars_{};
  std::size_t length_ = 0;
};

constexpr int PercentOf(uint32_t done, uint32_t total) {
  if (total == 0) return 100;
  return static_cast<int>(uint64_t{std::min(done, total)} * 100 / total);
}

}  // namespace platform
