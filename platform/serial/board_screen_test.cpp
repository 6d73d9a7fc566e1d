/*
 * Runs BoardScreen::Start() against a temporary directory and judges it by its return value and by
 * what is on disk afterwards. The fixture supplies the endpoints and the clock, each test fills in
 * the boards it needs, and ReadPicture decodes the file independently through libpng. A null
 * return from Start() means success; otherwise it is the reason as text.
 */
#include "platform/serial/board_screen.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace platform {
namespace {

// The picture file as an image viewer reads it, in RGB.
std::vector<uint8_t> ReadPicture(const std::string& path, png_uint_32& width, png_uint_32& height) {
  // An empty result means failure, and width and height then keep the caller's values.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
  // Set between the two read calls: PNG_IMAGE_SIZE depends on it, giving 256 * 240 * 3 = 184320
  // bytes here.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> dots(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, dots.data(), 0, nullptr) == 0) return {};
  width = image.width;
  height = image.height;
  return dots;
}

class BoardScreenTest : public ::testing::Test {
 protected:
  BoardScreenTest() {
    // mkdtemp writes the chosen name over the Xs, so this must be a writable array.
    char pattern[] = "/tmp/board-screen-XXXXXX";
    directory_ = mkdtemp(pattern);
  }
  ~BoardScreenTest() override {
    // rmdir removes only an empty directory, so the picture goes first.
    std::remove((directory_ + "/console.png").c_str());
    rmdir(directory_.c_str());
  }

  std::string directory_;
  WallClock clock_;
  std::unique_ptr<SerialEndpoints> endpoints_ = std::make_unique<SerialEndpoints>();
};

TEST_F(BoardScreenTest, TheFirstPictureIsWrittenAtOnceAsAPng) {
  // Entry 0 stays empty, so the board has to be found beyond it.
  endpoints_->boards[1].emplace();
  const std::string path = directory_ + "/console.png";
  BoardScreen screen(*endpoints_, clock_, path.c_str());
  ASSERT_EQ(screen.Start(), nullptr);
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  const std::vector<uint8_t> dots = ReadPicture(path, width, height);
  ASSERT_FALSE(dots.empty());
  EXPECT_EQ(width, 256u);
  EXPECT_EQ(height, 240u);
  // A console that has run nothing shows colour 0 of its palette, colour 0x00: grey.
  EXPECT_EQ(dots[0], board::kConsoleColours[0].red);
  EXPECT_EQ(dots[1], board::kConsoleColours[0].green);
  EXPECT_EQ(dots[2], board::kConsoleColours[0].blue);
  EXPECT_EQ(access((path + ".part").c_str(), F_OK), -1) << "nothing left beside it";
}

TEST_F(BoardScreenTest, AFileThatCannotBeWrittenOrNoSimulatedBoardIsSaidAtStart) {
  endpoints_->boards[0].emplace();
  // The parent directory is never created, which gives the ENOENT text below.
  const std::string nowhere = directory_ + "/missing/console.png";
  BoardScreen unwritable(*endpoints_, clock_, nowhere.c_str());
  EXPECT_STREQ(unwritable.Start(), "No such file or directory");

  auto no_boards = std::make_unique<SerialEndpoints>();
  const std::string path = directory_ + "/console.png";
  BoardScreen without(*no_boards, clock_, path.c_str());
  EXPECT_STREQ(without.Start(), "no COM port has the built-in simulated board");
  EXPECT_EQ(access(path.c_str(), F_OK), -1);
}

}  // namespace
}  // namespace platform
