// Pictures in and out of PNG files, through libpng: an indexed picture
// written as an 8-bit palette PNG, and a character set's 128x128 picture read
// from any PNG (palette, grey or RGB, with or without alpha, interlaced or
// not) as each pixel's colour and, for a palette picture, its index.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace set_tool {

struct Rgb {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

// Palette indices, one byte a pixel, row after row from the top.
struct IndexedPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;
};

// An 8-bit palette PNG of the picture; false when libpng refuses.
bool EncodeIndexedPng(const IndexedPicture& picture, std::span<const Rgb> palette, std::vector<uint8_t>& png);

inline constexpr uint32_t kSetPictureSide = 128;
inline constexpr std::size_t kSetPicturePixels = kSetPictureSide * kSetPictureSide;

// A character set's picture as read: 128x128 pixels.
struct SetPicture {
  bool indexed = false;
  uint16_t palette_size = 0;  // a palette picture's colours; an index at or past it has none
  std::array<uint8_t, kSetPicturePixels> indices{};
  std::array<Rgb, kSetPicturePixels> colours{};
};

enum class Decoded : uint8_t { kPicture, kWrongSize, kUnreadable };
struct DecodeResult {
  Decoded outcome;
  uint32_t width;  // as the file says, for kWrongSize
  uint32_t height;
  std::string problem;  // what libpng found, for kUnreadable
};
// Reads a 128x128 picture; another size is refused before its pixels are read.
DecodeResult DecodeSetPicture(std::span<const uint8_t> png, SetPicture& picture);

}  // namespace set_tool
