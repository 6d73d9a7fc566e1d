/*
 * Checks the link's life on a real file system, in a fresh directory for each test: replacement by
 * a second maker, refusal to touch a file or directory, and removal by the destructor. The pty
 * paths are plain text here, since a symbolic link may point at something that does not exist.
 */
#include "board/program/pty_link.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace board {
namespace {

namespace fs = std::filesystem;

class PtyLinkTest : public ::testing::Test {
 protected:
  ~PtyLinkTest() override { fs::remove_all(directory_); }
  // mkdtemp fills in the X's in place, so it needs a writable string.
  static fs::path MakeDirectory() {
    std::string pattern = (fs::temp_directory_path() / "quiv-link-XXXXXX").string();
    return fs::path(mkdtemp(pattern.data()));
  }
  // Declared before link_, whose initializer uses it.
  fs::path directory_ = MakeDirectory();
  std::string link_ = directory_ / "board";
};

TEST_F(PtyLinkTest, ALinkIsReplacedByTheNextAndGoesWithItsMaker) {
  auto first = std::make_unique<PtyLink>();
  EXPECT_EQ(first->Make(link_, "/dev/pts/7"), "");
  EXPECT_EQ(fs::read_symlink(link_), "/dev/pts/7");
  PtyLink second;
  EXPECT_EQ(second.Make(link_, "/dev/pts/9"), "");
  EXPECT_EQ(fs::read_symlink(link_), "/dev/pts/9");
  // The first maker remembers pts/7 but finds pts/9 in the link, so its destructor leaves it.
  first.reset();
  EXPECT_EQ(fs::read_symlink(link_), "/dev/pts/9") << "a later maker's link stays";
  // A single entry shows that no temporary link was left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(directory_), fs::directory_iterator()), 1);
}

TEST_F(PtyLinkTest, LeavesAnythingButALinkAlone) {
  {
    PtyLink link;
    std::ofstream(link_) << "a user's file";
    EXPECT_EQ(link.Make(link_, "/dev/pts/7"), "exists and is not a symbolic link");
  }
  EXPECT_TRUE(fs::is_regular_file(link_));
  fs::remove(link_);
  fs::create_directory(link_);
  PtyLink link;
  EXPECT_EQ(link.Make(link_, "/dev/pts/7"), "exists and is not a symbolic link");
  EXPECT_TRUE(fs::is_directory(link_));
  // lstat fails in a missing directory, which Make passes over; the refusal comes from symlink.
  EXPECT_NE(PtyLink().Make((directory_ / "missing" / "board").string(), "/dev/pts/7"), "");
}

TEST_F(PtyLinkTest, TheLinkGoesWhenItsMakerEnds) {
  {
    PtyLink link;
    ASSERT_EQ(link.Make(link_, "/dev/pts/7"), "");
  }
  EXPECT_FALSE(fs::is_symlink(link_));
}

}  // namespace
}  // namespace board
