/*
 * Encodes a picture as a palette PNG through libpng and puts it in place by a rename.
 * WritePictureFile owns the file and WritePng the libpng structures; both report failure as a text
 * and success as null. The rename comes after flush and close have succeeded, so a failed write
 * leaves the old file at the path untouched.
 */
#include "board/game_console/picture_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace board {
namespace {

// libpng reports its errors by longjmp; the text stays for the caller.
char g_png_error[128];

void OnPngError(png_structp png, png_const_charp message) {
  std::snprintf(g_png_error, sizeof g_png_error, "%s", message);
  // Does not return: control goes on at the setjmp in WritePng, which frees the structures.
  png_longjmp(png, 1);
}

// An own handler that does nothing keeps libpng from printing warnings to stderr.
void OnPngWarning(png_structp, png_const_charp) {}

// The picture into an open file: 8-bit palette indices, the 64 colours.
const char* WritePng(const Picture& picture, std::FILE* file) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (png == nullptr) return "out of memory";
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return "out of memory";
  }
  // Must stand before the calls below, whose errors jump back here. Neither pointer changes after
  // this point, so both are still valid after the jump.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    // The text lies in a static buffer, so the next libpng error overwrites it.
    return g_png_error;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, kPictureWidth, kPictureHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[kConsoleColours.size()];
  for (size_t i = 0; i < kConsoleColours.size(); ++i) {
    colours[i] = {kConsoleColours[i].red, kConsoleColours[i].green, kConsoleColours[i].blue};
  }
  png_set_PLTE(png, info, colours, static_cast<int>(kConsoleColours.size()));
  png_write_info(png, info);
  for (size_t line = 0; line < kPictureHeight; ++line) {
    // Colour numbers are 0x00-0x3F by the chip's palette memory; the mask keeps them so.
    png_byte row[kPictureWidth];
    for (size_t x = 0; x < kPictureWidth; ++x) row[x] = picture[line * kPictureWidth + x] & 0x3F;
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return nullptr;
}

}  // namespace

const char* WritePictureFile(const Picture& picture, const char* path) {
  const std::string part = std::string(path) + ".part";
  std::FILE* file = std::fopen(part.c_str(), "wb");
  if (file == nullptr) return std::strerror(errno);
  const char* failed = WritePng(picture, file);
  if (std::fflush(file) != 0 && failed == nullptr) failed = std::strerror(errno);
  // The file is closed even after a failure, but the first error is the one kept.
  if (std::fclose(file) != 0 && failed == nullptr) failed = std::strerror(errno);
  if (failed == nullptr && std::rename(part.c_str(), path) != 0) failed = std::strerror(errno);
  if (failed != nullptr) std::remove(part.c_str());
  return failed;
}

}  // namespace board
