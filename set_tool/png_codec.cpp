#include "set_tool/png_codec.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace set_tool {
namespace {

// libpng reports a fault by a long jump back to where it was set, past its own
// frames only: the functions that set it hold nothing that needs destroying.
struct ErrorSink {
  char message[160];
};

void OnError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<ErrorSink*>(png_get_error_ptr(png));
  std::snprintf(sink->message, sizeof sink->message, "%s", message);
  png_longjmp(png, 1);
}

// Warnings (a doubtful colour profile, a damaged ancillary chunk) change nothing of the pixels.
void OnWarning(png_structp, png_const_charp) {}

struct Source {
  const uint8_t* data;
  std::size_t size;
  std::size_t at;
};

void ReadFromMemory(png_structp png, png_bytep out, std::size_t count) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  if (count > source->size - source->at) png_error(png, "the file ends early");
  std::memcpy(out, source->data + source->at, count);
  source->at += count;
}

void WriteToMemory(png_structp png, png_bytep data, std::size_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + count);
}

void NoFlush(png_structp) {}

bool WritePicture(png_structp writer, png_infop info, const IndexedPicture& picture, std::span<const Rgb> palette) {
  png_color colours[256];
  for (std::size_t i = 0; i < palette.size(); ++i) colours[i] = {palette[i].red, palette[i].green, palette[i].blue};
  if (setjmp(png_jmpbuf(writer))) return false;
  png_set_IHDR(writer, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(writer, info, colours, static_cast<int>(palette.size()));
  // Palette pictures compress best unfiltered.
  png_set_filter(writer, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(writer, info);
  for (uint32_t y = 0; y < picture.height; ++y) {
    png_write_row(writer, picture.pixels.data() + std::size_t{y} * picture.width);
  }
  png_write_end(writer, info);
  return true;
}

// Rows of up to three bytes a pixel (RGB), or one (a palette index).
struct RowBuffer {
  std::array<uint8_t, kSetPicturePixels * 3> bytes;
  std::array<png_bytep, kSetPictureSide> rows;
};

struct Header {
  uint32_t width;
  uint32_t height;
  bool palette;
};

bool ReadHeader(png_structp reader, png_infop info, Header& header) {
  if (setjmp(png_jmpbuf(reader))) return false;
  png_read_info(reader, info);
  header.width = png_get_image_width(reader, info);
  header.height = png_get_image_height(reader, info);
  header.palette = png_get_color_type(reader, info) == PNG_COLOR_TYPE_PALETTE;
  return true;
}

bool ReadPixels(png_structp reader, png_infop info, bool palette, RowBuffer& buffer) {
  if (setjmp(png_jmpbuf(reader))) return false;
  if (palette) {
    png_set_packing(reader);  // one byte a pixel at every bit depth
  } else {
    png_set_expand(reader);
    png_set_strip_16(reader);
    png_set_strip_alpha(reader);  // a pixel's colour is what counts, not its transparency
    png_set_gray_to_rgb(reader);
  }
  png_set_interlace_handling(reader);
  png_read_update_info(reader, info);
  const std::size_t pixel_bytes = palette ? 1 : 3;
  if (png_get_rowbytes(reader, info) != kSetPictureSide * pixel_bytes) png_error(reader, "unexpected row layout");
  for (uint32_t y = 0; y < kSetPictureSide; ++y)
    buffer.rows[y] = buffer.bytes.data() + y * kSetPictureSide * pixel_bytes;
  png_read_image(reader, buffer.rows.data());
  // What follows the pixels must be whole too: a cut file is refused.
  png_read_end(reader, nullptr);
  return true;
}

bool ReadPalette(png_structp reader, png_infop info, std::array<Rgb, 256>& palette, uint16_t& count) {
  if (setjmp(png_jmpbuf(reader))) return false;
  png_colorp colours = nullptr;
  int size = 0;
  count = 0;
  if (png_get_PLTE(reader, info, &colours, &size) != 0) {
    for (int i = 0; i < size && i < 256; ++i) palette[i] = {colours[i].red, colours[i].green, colours[i].blue};
    count = static_cast<uint16_t>(size < 256 ? size : 256);
  }
  return true;
}

}  // namespace

bool EncodeIndexedPng(const IndexedPicture& picture, std::span<const Rgb> palette, std::vector<uint8_t>& png) {
  if (palette.empty() || palette.size() > 256) return false;
  ErrorSink sink{};
  png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
  if (writer == nullptr) return false;
  png_infop info = png_create_info_struct(writer);
  png.clear();
  png_set_write_fn(writer, &png, WriteToMemory, NoFlush);
  const bool ok = info != nullptr && WritePicture(writer, info, picture, palette);
  png_destroy_write_struct(&writer, &info);
  return ok;
}

DecodeResult DecodeSetPicture(std::span<const uint8_t> png, SetPicture& picture) {
  if (png.size() < 8 || png_sig_cmp(png.data(), 0, 8) != 0) return {Decoded::kUnreadable, 0, 0, "not a PNG picture"};
  ErrorSink sink{};
  png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
  if (reader == nullptr) return {Decoded::kUnreadable, 0, 0, "libpng would not start"};
  png_infop info = png_create_info_struct(reader);
  Source source{png.data(), png.size(), 0};
  png_set_read_fn(reader, &source, ReadFromMemory);
  // A hostile file's text or profile chunks get no more than this.
  png_set_chunk_malloc_max(reader, 1 << 20);

  DecodeResult result{Decoded::kUnreadable, 0, 0, {}};
  Header header{};
  static RowBuffer buffer;  // 48 KB, too much for a stack frame the fuzzers run in
  std::array<Rgb, 256> palette{};
  if (info == nullptr || !ReadHeader(reader, info, header)) {
    result.problem = sink.message;
  } else if (header.width != kSetPictureSide || header.height != kSetPictureSide) {
    result = {Decoded::kWrongSize, header.width, header.height, {}};
  } else if (!ReadPalette(reader, info, palette, picture.palette_size) ||
             !ReadPixels(reader, info, header.palette, buffer)) {
    result.problem = sink.message;
  } else {
    picture.indexed = header.palette;
    for (std::size_t i = 0; i < kSetPicturePixels; ++i) {
      if (header.palette) {
        picture.indices[i] = buffer.bytes[i];
        picture.colours[i] = palette[buffer.bytes[i]];
      } else {
        picture.indices[i] = 0;
        picture.colours[i] = {buffer.bytes[3 * i], buffer.bytes[3 * i + 1], buffer.bytes[3 * i + 2]};
      }
    }
    result.outcome = Decoded::kPicture;
  }
  png_destroy_read_struct(&reader, &info, nullptr);
  return result;
}

}  // namespace set_tool
