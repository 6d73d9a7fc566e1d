/*
 * Runs quiv-set command lines against the files of a SetDirectory and checks exit codes, messages
 * and the bytes left on disk. The memory from KnownCharacters goes into a .VID record, png draws
 * it, and the picture is compared pixel by pixel or handed back to import, whose result must equal
 * a file built here byte for byte. Tables of cases share one directory, so inputs that a case
 * changes are written again before the next one runs. The refusal tests also check that files
 * already there keep their bytes and that no output appears.
 */
#include "set_tool/set_tool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "test_support/set_tool_test_rig.h"

namespace set_tool {
namespace {

using testing::CharacterPixel;
using testing::KnownCharacters;
using testing::ReadPicture;
using testing::Record;
using testing::RgbPicture;
using testing::RunTool;
using testing::SetDirectory;
using testing::operator+;

using Colour = std::vector<uint8_t>;
// The index is the colour number, 0 to 3, and the brightness is 0x55 times that number, which is
// also how the grey picture for import is made.
const std::vector<Colour> kGreys = {{0x00, 0x00, 0x00}, {0x55, 0x55, 0x55}, {0xAA, 0xAA, 0xAA}, {0xFF, 0xFF, 0xFF}};
// Differs from the greys and from the colours passed to png below, so a grid line in the wrong
// place cannot pass for a character's pixel.
const Colour kGrid = {0x40, 0x70, 0xC0};

// A set saved by S: one record of video memory 0x0000-0x1FFF.
std::vector<uint8_t> SavedVideoFile(const std::vector<uint8_t>& memory) { return Record(0, memory); }

// Every pixel of the picture is the character's colour, or the grid between characters.
void ExpectCharacters(const RgbPicture& picture, const std::vector<uint8_t>& memory, std::size_t first_character,
                      int rows, int scale, bool grid, const std::vector<Colour>& colours) {
  // A cell is a character's 8 scaled pixels and, with the grid, one pixel of line to the right and
  // below. No line follows the last column or row, hence the 1 taken off the picture's size: at
  // scale 2, 16 cells of 17 make 271 pixels, not 272.
  const uint32_t cell = 8 * static_cast<uint32_t>(scale) + (grid ? 1 : 0);
  // A failed ASSERT leaves this helper but not the test that called it; here it keeps the loops
  // from comparing a picture of the wrong size.
  ASSERT_TRUE(picture.ok);
  ASSERT_TRUE(picture.indexed) << "an indexed PNG";
  ASSERT_EQ(picture.width, 16 * cell - (grid ? 1 : 0));
  ASSERT_EQ(picture.height, static_cast<uint32_t>(rows) * cell - (grid ? 1 : 0));
  // The loops stop after five wrong pixels, since a picture that is wrong throughout would report
  // more than a hundred thousand.
  int wrong = 0;
  for (uint32_t y = 0; y < picture.height && wrong < 5; ++y) {
    for (uint32_t x = 0; x < picture.width && wrong < 5; ++x) {
      Colour expected = kGrid;
      const uint32_t cx = x % cell;
      const uint32_t cy = y % cell;
      if (cx < cell - (grid ? 1 : 0) && cy < cell - (grid ? 1 : 0)) {
        // At scale 2 with the grid, the pixel at 20,40 lies in column 20 / 17 = 1 and row 40 / 17
        // = 2, so it belongs to character 33. Its place in the cell is 3,6, and dividing by the
        // scale gives the character's own pixel 1,3.
        const std::size_t c = first_character + (y / cell) * 16 + x / cell;
        expected = colours[CharacterPixel(memory, c, static_cast<int>(cx) / scale, static_cast<int>(cy) / scale)];
      }
      if (picture.At(x, y) != expected) {
        ++wrong;
        ADD_FAILURE() << "pixel " << x << "," << y;
      }
    }
  }
}

TEST(SetToolPng, DrawsEveryCharacterOfTheFileFromItsTwoPlanes) {
  SetDirectory dir;
  const std::vector<uint8_t> memory = KnownCharacters();
  dir.Write("HERO.VID", SavedVideoFile(memory));
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::size_t first_character;
    int rows;
    int scale;
    bool grid;
    std::vector<Colour> colours;
  };
  // Set 1 begins at character 256, and 16 characters to a row make 16 rows for one set or 32 for
  // both. The user's colours mix upper and lower case hex digits, so both must be read.
  const std::vector<Case> cases = {
      {"both sets, scale 2 and the grid by default", {}, 0, 32, 2, true, kGreys},
      {"set 1 alone, scale 3", {"--set=1", "--scale=3"}, 256, 16, 3, true, kGreys},
      {"as import takes it", {"--set=0", "--scale=1", "--no-grid"}, 0, 16, 1, false, kGreys},
      {"colours of the user's",
       {"--no-grid", "--colours=102030,a0b0c0,FF0000,00ff00"},
       0,
       32,
       2,
       false,
       {{0x10, 0x20, 0x30}, {0xA0, 0xB0, 0xC0}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file on disk is HERO.VID: the name is given without its extension and in the other
    // letter case, and must still be found.
    std::vector<std::string> words = {"png", dir / "hero", dir / "out.png"};
    words.insert(words.end(), c.options.begin(), c.options.end());
    const testing::Run run = RunTool(words);
    ASSERT_EQ(run.code, kExitDone) << run.err;
    ExpectCharacters(ReadPicture(dir / "out.png"), memory, c.first_character, c.rows, c.scale, c.grid, c.colours);
  }
}

TEST(SetToolImport, GivesBackTheBytesThePictureWasDrawnFromForEverySet) {
  SetDirectory dir;
  const std::vector<uint8_t> memory = KnownCharacters();
  for (int set = 0; set < 2; ++set) {
    SCOPED_TRACE("set " + std::to_string(set));
    dir.Write("HERO.VID", SavedVideoFile(memory));
    const std::string picture = dir / ("set" + std::to_string(set) + ".png");
    ASSERT_EQ(RunTool({"png", dir / "HERO", picture, "--set=" + std::to_string(set), "--scale=1", "--no-grid"}).code,
              kExitDone);
    // Into a set whose characters were all 0: only the picture can bring them back.
    std::vector<uint8_t> cleared = memory;
    // A set is 256 characters of 16 bytes, 0x1000 in all, so set 1 is cleared from 0x1000 on. The
    // other set keeps its bytes, and comparing the whole file below shows that import left them
    // alone.
    std::fill_n(cleared.begin() + set * 0x1000, 0x1000, 0);
    dir.Write("COPY.VID", SavedVideoFile(cleared));
    const testing::Run run = RunTool({"import", picture, dir / "copy", "--set=" + std::to_string(set)});
    ASSERT_EQ(run.code, kExitDone) << run.err;
    EXPECT_EQ(dir.Read("COPY.VID"), SavedVideoFile(memory));
  }
}

TEST(SetToolImport, TakesThePictureInAnyKindOfPng) {
  SetDirectory dir;
  const std::vector<uint8_t> memory = KnownCharacters();
  // The colour numbers of set 0's 128x128 pixels.
  std::vector<uint8_t> numbers(128 * 128);
  // The picture runs row by row across 16 characters, while memory is held character by character.
  // Pixel 1290, for example, is x 10, y 10: character 1 * 16 + 1 = 17, its pixel 2,2.
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const std::size_t x = i % 128;
    const std::size_t y = i / 128;
    numbers[i] = static_cast<uint8_t>(CharacterPixel(memory, (y / 8) * 16 + x / 8, int(x % 8), int(y % 8)));
  }
  // Four RGB triples in the order of the colour numbers, each brighter than the one before. Where
  // a case names no colours, import still has to give them the numbers 0 to 3 in this order.
  const std::vector<uint8_t> own = {0x20, 0x00, 0x00, 0x60, 0x20, 0x20, 0xA0, 0x90, 0x10, 0xF0, 0xF0, 0xC0};
  const auto pixels = [&](int channels, const auto& channel) {
    std::vector<uint8_t> bytes;
    for (uint8_t n : numbers) {
      for (int c = 0; c < channels; ++c) bytes.push_back(channel(n, c));
    }
    return bytes;
  };
  // The simplified libpng writer takes the buffer's capacity in size and puts the length of the
  // PNG there, so the vector is cut to it afterwards. A megabyte is ample for 128 * 128 pixels of
  // at most 4 bytes, 65536 in all. The row stride of 0 means rows packed without gaps. A map of 12
  // bytes gives 4 palette entries; the formats without a palette pass an empty one.
  const auto write = [](png_uint_32 format, const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& map) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 128;
    image.height = 128;
    image.format = format;
    image.colormap_entries = static_cast<png_uint_32>(map.size() / 3);
    png_alloc_size_t size = 1 << 20;
    std::vector<uint8_t> png(size);
    png_image_write_to_memory(&image, png.data(), &size, 0, bytes.data(), 0, map.empty() ? nullptr : map.data());
    png.resize(size);
    return png;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> png;
    std::vector<std::string> options;
  };
  // The alpha runs from 0 to 180, so colour 0 is fully transparent and no pixel is opaque;
  // blending with a background would change the colours and spoil the result. In the palette case
  // the pixel bytes are the colour numbers themselves.
  const std::vector<Case> cases = {
      {"grey", write(PNG_FORMAT_GRAY, pixels(1, [](uint8_t n, int) { return uint8_t(n * 0x55); }), {}), {}},
      {"RGB with alpha, which is not looked at",
       write(PNG_FORMAT_RGBA, pixels(4, [&](uint8_t n, int c) { return c == 3 ? uint8_t(n * 60) : own[n * 3 + c]; }),
             {}),
       {}},
      {"RGB of its own colours, named",
       write(PNG_FORMAT_RGB, pixels(3, [&](uint8_t n, int c) { return own[n * 3 + c]; }), {}),
       {"--colours=200000,602020,A09010,F0F0C0"}},
      {"a palette of its own colours", write(PNG_FORMAT_RGB_COLORMAP, numbers, own), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.png.empty());
    dir.Write("in.png", c.png);
    // Starting from zeros each time keeps the result of one case from passing for that of the
    // next.
    dir.Write("HERO.VID", SavedVideoFile(std::vector<uint8_t>(0x2000, 0)));
    std::vector<std::string> words = {"import", dir / "in.png", dir / "HERO", "--set=0"};
    words.insert(words.end(), c.options.begin(), c.options.end());
    const testing::Run run = RunTool(words);
    ASSERT_EQ(run.code, kExitDone) << run.err;
    // Only set 0 was named, so the upper 0x1000 bytes have to stay 0.
    std::vector<uint8_t> expected(0x2000, 0);
    std::copy_n(memory.begin(), 0x1000, expected.begin());
    EXPECT_EQ(dir.Read("HERO.VID"), SavedVideoFile(expected));
  }
}

TEST(SetToolImport, MakesAMissingFileAsASaveWouldAndReplacesOnlyThatSetOfOneOfManyRecords) {
  SetDirectory dir;
  const std::vector<uint8_t> memory = KnownCharacters();
  dir.Write("HERO.VID", SavedVideoFile(memory));
  ASSERT_EQ(RunTool({"png", dir / "HERO", dir / "s1.png", "--set=1", "--scale=1", "--no-grid"}).code, kExitDone);

  ASSERT_EQ(RunTool({"import", dir / "s1.png", dir / "NEW", "--set=1"}).code, kExitDone);
  std::vector<uint8_t> expected(0x2000, 0);
  std::copy(memory.begin() + 0x1000, memory.end(), expected.begin() + 0x1000);
  EXPECT_EQ(dir.Read("NEW.VID"), Record(0, expected)) << "one record of 0x2000 bytes, the other set 0";

  // Records that hold parts of set 1 keep their places; the part none holds comes in a record of its own,
  // before the record of length 0 that ends a load.
  const std::vector<uint8_t> zeros(0x200, 0);
  const std::vector<uint8_t> tail = {0xAB, 0xCD};
  // The first record covers 0x0F00-0x10FF and so straddles the two sets, the second covers
  // 0x1800-0x19FF inside set 1. The two bytes after the record of length 0 belong to no record and
  // must come through unchanged.
  const std::vector<uint8_t> parts =
      Record(0x0F00, std::vector<uint8_t>(0x200, 7)) + Record(0x1800, zeros) + Record(0, {}) + tail;
  dir.Write("PARTS.VID", parts);
  ASSERT_EQ(RunTool({"import", dir / "s1.png", dir / "parts.vid", "--set=1"}).code, kExitDone);
  // The first 0x100 bytes lie in set 0 and stay 7; the rest, from 0x1000 on, take the start of the
  // new set.
  std::vector<uint8_t> first(0x200, 7);
  std::copy_n(memory.begin() + 0x1000, 0x100, first.begin() + 0x100);
  const std::vector<uint8_t> second(memory.begin() + 0x1800, memory.begin() + 0x1A00);
  // The added record holds the whole set, not just the gaps, so it repeats bytes of the two
  // records before it. The repeats agree, and the order of loading makes no difference to set 1.
  const std::vector<uint8_t> whole(memory.begin() + 0x1000, memory.end());
  EXPECT_EQ(dir.Read("PARTS.VID"),
            Record(0x0F00, first) + Record(0x1800, second) + Record(0x1000, whole) + Record(0, {}) + tail);
}

TEST(SetToolImport, RefusesAPictureItCannotTakeAndWritesNothing) {
  SetDirectory dir;
  const std::vector<uint8_t> memory = KnownCharacters();
  const std::vector<uint8_t> saved = SavedVideoFile(memory);
  dir.Write("HERO.VID", saved);
  ASSERT_EQ(RunTool({"png", dir / "HERO", dir / "good.png", "--set=0", "--scale=1", "--no-grid"}).code, kExitDone);
  const std::vector<uint8_t> good = dir.Read("good.png");
  ASSERT_EQ(RunTool({"png", dir / "HERO", dir / "grid.png", "--set=0"}).code, kExitDone);

  std::vector<uint8_t> five(128 * 128 * 3);
  // i / 3 is the pixel, so its three channels get the same value and the four greys take turns
  // along the row.
  for (std::size_t i = 0; i < five.size(); ++i) five[i] = static_cast<uint8_t>(0x55 * (i / 3 % 4));
  // Pixel 40 * 128 + 12 = 5132 is a multiple of four and therefore black, so changing its red byte
  // alone gives 120000.
  five[(40 * 128 + 12) * 3] = 0x12;  // x 12, y 40: 120000, after the four greys
  struct Case {
    const char* what;
    std::vector<uint8_t> picture;
    std::string message;
  };
  // An empty picture stands for no file at all. The grid picture is set 0 at the default scale of
  // 2, 16 * 17 - 1 = 271 pixels each way.
  const std::vector<Case> cases = {
      {"a fifth colour", testing::WriteRgbPicture(128, 128, five), "the pixel at 12,40 is 120000, a fifth colour"},
      {"the wrong size", testing::WriteRgbPicture(128, 129, std::vector<uint8_t>(128 * 129 * 3)), "is 128x129 pixels"},
      {"the picture png draws to look at", dir.Read("grid.png"), "is 271x271 pixels: a character set is 128x128"},
      {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)),
       "not a picture that can be read"},
      {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, "not a picture that can be read (not a PNG picture)"},
      {"no file", {}, "No such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.picture.empty()) {
      dir.Write("in.png", c.picture);
    } else {
      std::filesystem::remove(dir / "in.png");
    }
    // One target exists and the other does not: a refused import must neither change the first nor
    // create the second.
    for (const char* target : {"HERO", "MISSING"}) {
      const testing::Run run = RunTool({"import", dir / "in.png", dir / target, "--set=0"});
      EXPECT_EQ(run.code, kExitRefused);
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    EXPECT_EQ(dir.Read("HERO.VID"), saved);
    EXPECT_FALSE(dir.Exists("MISSING.VID"));
  }
}

TEST(SetToolPng, RefusesADamagedVideoFileAndWritesNoPicture) {
  SetDirectory dir;
  const std::vector<uint8_t> memory = KnownCharacters();
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::string message;
  };
  // A record header is three little-endian words: bank, start and length. The first case starts at
  // 0xFFF0 and is 0x20 long, so it would end at 0x10010, beyond the 64K of video memory. The third
  // has 0x101 bytes from 0x1F00, so its last byte falls on 0x2000, one past the character sets.
  const std::vector<Case> cases = {
      {"a record past video memory", {0, 0, 0xF0, 0xFF, 0x20, 0, 1, 2}, "lies outside video memory"},
      {"a record of bank 8", {8, 0, 0, 0, 1, 0, 9}, "lies outside video memory"},
      {"a record past the character sets", Record(0x1F00, std::vector<uint8_t>(0x101)),
       "fills video memory 1F00-2000, outside the set's 0000-1FFF"},
      {"data cut short", testing::WithoutLast(SavedVideoFile(memory)), "holds 8191 of its 8192 bytes"},
      {"a header cut short", SavedVideoFile(memory) + std::vector<uint8_t>{0, 0, 0}, "ends inside a record header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("BAD.VID", c.file);
    const testing::Run run = RunTool({"png", dir / "BAD", dir / "bad.png"});
    EXPECT_EQ(run.code, kExitRefused);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(dir.Exists("bad.png"));
    // Nor does import replace a set in it.
    ASSERT_EQ(RunTool({"import", dir / "in.png", dir / "BAD", "--set=0"}).code, kExitRefused);
    EXPECT_EQ(dir.Read("BAD.VID"), c.file);
  }
}

TEST(SetToolPng, ReplacesOnlyARegularFileKeepingItsModeAndWritesThroughALink) {
  SetDirectory dir;
  dir.Write("HERO.VID", SavedVideoFile(KnownCharacters()));
  dir.Write("mine.png", {1, 2, 3});
  ASSERT_EQ(chmod((dir / "mine.png").c_str(), 0640), 0);
  ASSERT_EQ(RunTool({"png", dir / "HERO", dir / "mine.png"}).code, kExitDone);
  struct stat status {};
  ASSERT_EQ(stat((dir / "mine.png").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  EXPECT_TRUE(ReadPicture(dir / "mine.png").ok);

  ASSERT_EQ(symlink("mine.png", (dir / "link.png").c_str()), 0);
  // The link's target is made anew and empty, so a picture found in mine.png afterwards can only
  // have come through the link.
  std::filesystem::remove(dir / "mine.png");
  dir.Write("mine.png", {});
  ASSERT_EQ(RunTool({"png", dir / "HERO", dir / "link.png", "--set=1"}).code, kExitDone);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.png")) << "the link stays a link";
  EXPECT_EQ(ReadPicture(dir / "mine.png").height, 16u * 17 - 1);

  std::filesystem::create_directory(dir / "folder.png");
  // Opening a FIFO for writing normally waits for a reader, and there is none here, so the tool
  // has to refuse it without getting stuck.
  ASSERT_EQ(mkfifo((dir / "fifo.png").c_str(), 0600), 0);
  dir.Write("kept.png", {1, 2, 3});
  ASSERT_EQ(chmod((dir / "kept.png").c_str(), 0444), 0);
  struct Case {
    const char* name;
    std::string problem;
  };
  // These outputs exit with kExitNotWritten, not kExitRefused, because the command line and
  // HERO.VID are good and only the destination is at fault.
  for (const Case& c : {Case{"folder.png", "not a regular file"}, Case{"fifo.png", "not a regular file"},
                        Case{"kept.png", "read-only"}}) {
    SCOPED_TRACE(c.name);
    const testing::Run run = RunTool({"png", dir / "HERO", dir / c.name});
    EXPECT_EQ(run.code, kExitNotWritten);
    EXPECT_NE(run.err.find(c.problem), std::string::npos) << run.err;
  }
  EXPECT_EQ(dir.Read("kept.png"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(dir.Names(),
            (std::vector<std::string>{"HERO.VID", "fifo.png", "folder.png", "kept.png", "link.png", "mine.png"}))
      << "no temporary file left behind";
}

TEST(SetToolCommandLine, RefusesWhatItCannotDoAndTouchesNoFile) {
  SetDirectory dir;
  const std::vector<uint8_t> saved = SavedVideoFile(KnownCharacters());
  dir.Write("HERO.VID", saved);
  const std::string hero = dir / "HERO";
  const std::string out = dir / "out.png";
  struct Case {
    const char* what;
    std::vector<std::string> words;
    std::string message;
  };
  // Neither out.png nor a second set file exists, so the messages expected here must come from
  // checking the words, before a file is looked for. The scales 0 and 17 lie just outside the
  // range at either end.
  const std::vector<Case> cases = {
      {"no command", {}, "which command"},
      {"an unknown command", {"show", hero}, "unknown command show"},
      {"an unknown option", {"png", hero, out, "--size=2"}, "unknown option --size=2"},
      {"an option of another command", {"list", hero, "--scale=2"}, "--scale is not for list"},
      {"import without its set", {"import", out, hero}, "import needs --set=N"},
      {"a set the files do not hold", {"png", hero, out, "--set=2"}, "--set is 0 or 1"},
      {"a scale of 0", {"png", hero, out, "--scale=0"}, "--scale is a number from 1 to 16"},
      {"a scale of 17", {"png", hero, out, "--scale=17"}, "--scale is a number from 1 to 16"},
      {"three colours", {"png", hero, out, "--colours=000000,111111,222222"}, "--colours takes four colours"},
      {"a value for a switch", {"png", hero, out, "--no-grid=1"}, "--no-grid takes no value"},
      {"too many words", {"png", hero, out, out}, "png takes a set's NAME and perhaps OUT.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::Run run = RunTool(c.words);
    EXPECT_EQ(run.code, kExitRefused);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Try 'quiv-set --help'."), std::string::npos);
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"HERO.VID"});
  EXPECT_EQ(dir.Read("HERO.VID"), saved);
  // Help is given even though png has no NAME here, which without --help would be needed; it goes
  // to the normal output and counts as success.
  const testing::Run help = RunTool({"png", "--help"});
  EXPECT_EQ(help.code, kExitDone);
  EXPECT_NE(help.out.find("quiv-set import hero0.png HERO --set=0"), std::string::npos);
}

}  // namespace
}  // namespace set_tool
