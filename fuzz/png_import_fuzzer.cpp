// quiv-set's import on arbitrary pictures: a PNG of any content is refused
// or read as 128x128 pixels; the colour rules then give every pixel a colour
// 0-3 or name a pixel that has none; and the set made of those colours draws
// back as exactly those colours.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "set_tool/character_sets.h"
#include "set_tool/picture_colours.h"
#include "set_tool/png_codec.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "png import fuzzer: %s\n", what);
  std::abort();
}

constexpr set_tool::FourColours kNamed = {
    {{0x00, 0x00, 0x00}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0xFF}}};

void CheckColours(const set_tool::SetPicture& picture, const std::optional<set_tool::FourColours>& named) {
  static set_tool::CharacterColours colours;
  colours.fill(0xEE);
  const set_tool::ColourMapping mapping = set_tool::MapPictureColours(picture, named, colours);
  if (!mapping.ok) {
    if (mapping.problem.find("the pixel at ") != 0) Fail("a refusal that names no pixel");
    return;
  }
  static set_tool::SetVideoMemory memory;
  memory.fill(0);
  set_tool::EncodeCharacterSet(colours, std::span(memory).first<set_tool::kCharacterSetLength>());
  const set_tool::IndexedPicture drawn = set_tool::DrawCharacterSets(memory, {0, 1, 1, false});
  if (drawn.width != 128 || drawn.height != 128) Fail("a set draws at another size");
  for (std::size_t i = 0; i < colours.size(); ++i) {
    if (colours[i] > 3) Fail("a colour number past 3");
    if (drawn.pixels[i] != colours[i]) Fail("the set draws back otherwise");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static set_tool::SetPicture picture;
  const set_tool::DecodeResult decoded = set_tool::DecodeSetPicture(std::span(data, size), picture);
  if (decoded.outcome == set_tool::Decoded::kWrongSize && decoded.width == 128 && decoded.height == 128) {
    Fail("a picture of the right size refused for its size");
  }
  if (decoded.outcome != set_tool::Decoded::kPicture) return 0;
  CheckColours(picture, std::nullopt);
  CheckColours(picture, kNamed);
  return 0;
}
