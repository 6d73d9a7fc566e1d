// What the set tool's tests share: a directory of their own, quiv-set run in
// it, set files built from known bytes, and pictures written and read through
// libpng's own simplified interface, apart from the tool's encoder and decoder.
#pragma once

#include <png.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "set_tool/set_tool.h"

namespace set_tool::testing {

class SetDirectory {
 public:
  SetDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quiv-set-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~SetDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  SetDirectory(const SetDirectory&) = delete;
  SetDirectory& operator=(const SetDirectory&) = delete;

  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(*this / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<uint8_t> Read(const std::string& name) const {
    std::ifstream in(*this / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) const {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(*this / name, ignored));
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

struct Run {
  int code;
  std::string out;
  std::string err;
};

// quiv-set with these words; names in them are the test's to make absolute.
inline Run RunTool(const std::vector<std::string>& words) {
  std::vector<const char*> arguments;
  for (const std::string& word : words) arguments.push_back(word.c_str());
  std::ostringstream out;
  std::ostringstream err;
  const int code = RunSetTool(arguments, out, err);
  return {code, out.str(), err.str()};
}

// A memory image record of bank 0.
inline std::vector<uint8_t> Record(uint16_t start, const std::vector<uint8_t>& data) {
  const auto length = static_cast<uint16_t>(data.size());
  std::vector<uint8_t> record = {0,
                                 0,
                                 static_cast<uint8_t>(start),
                                 static_cast<uint8_t>(start >> 8),
                                 static_cast<uint8_t>(length),
                                 static_cast<uint8_t>(length >> 8)};
  record.insert(record.end(), data.begin(), data.end());
  return record;
}

inline std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline std::vector<uint8_t> WithoutLast(std::vector<uint8_t> bytes) {
  bytes.pop_back();
  return bytes;
}

// Video memory 0x0000-0x1FFF in which every byte differs from its neighbours' pattern.
inline std::vector<uint8_t> KnownCharacters() {
  std::vector<uint8_t> memory(0x2000);
  for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<uint8_t>((i * 167 + i / 251) ^ (i >> 5));
  return memory;
}

// The colour (0-3) of pixel x, y of character `c` in `memory`.
inline int CharacterPixel(const std::vector<uint8_t>& memory, std::size_t c, int x, int y) {
  const int low = (memory[c * 16 + y] >> (7 - x)) & 1;
  const int high = (memory[c * 16 + 8 + y] >> (7 - x)) & 1;
  return low | high << 1;
}

// A decoded picture, RGB 8 bits a channel, through libpng's simplified interface.
struct RgbPicture {
  bool ok = false;
  uint32_t width = 0;
  uint32_t height = 0;
  bool indexed = false;
  std::vector<uint8_t> rgb;
  std::vector<uint8_t> At(uint32_t x, uint32_t y) const {
    const std::size_t at = (std::size_t{y} * width + x) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
  }
};

inline RgbPicture ReadPicture(const std::string& path) {
  RgbPicture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return picture;
  picture.indexed = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  image.format = PNG_FORMAT_RGB;
  picture.width = image.width;
  picture.height = image.height;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  picture.ok = png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
  return picture;
}

// An RGB picture written by libpng's simplified interface.
inline std::vector<uint8_t> WriteRgbPicture(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
  std::vector<uint8_t> png(size);
  if (png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr) == 0) return {};
  png.resize(size);
  return png;
}

// A palette picture of these indices and colours (RGB triples), by the simplified interface.
inline std::vector<uint8_t> WriteIndexedPicture(uint32_t width, uint32_t height, const std::vector<uint8_t>& indices,
                                                const std::vector<uint8_t>& colours) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(colours.size() / 3);
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, indices.data(), 0, colours.data());
  std::vector<uint8_t> png(size);
  if (png_image_write_to_memory(&image, png.data(), &size, 0, indices.data(), 0, colours.data()) == 0) return {};
  png.resize(size);
  return png;
}

}  // namespace set_tool::testing
