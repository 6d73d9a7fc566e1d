// The set tool's files on the host: found as quiv finds them (a name matches
// without regard to case, an exact match first), read whole, and replaced in
// one step so that a reader never meets half a file and a failure leaves the
// old one as it was.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace set_tool {

// `path` itself when it exists, else the one entry of its directory that
// matches its last component in another case, else `path` unchanged; two or
// more such entries are ambiguous, and none of them is taken.
struct FoundFile {
  std::string path;
  bool ambiguous;
};
FoundFile FindFile(const std::string& path);

struct FileBytes {
  bool ok;
  bool missing;         // no such file
  std::string problem;  // for the user, after the file's name
  std::vector<uint8_t> bytes;
};
// A regular file of at most `limit` bytes, read whole.
FileBytes ReadWholeFile(const std::string& path, std::size_t limit);

struct Written {
  bool ok;
  std::string problem;
};
// Writes a new file beside `path` and renames it over `path`. A symbolic link
// is written through, to the file it leads to; a file that is there keeps its
// mode (and its owner, where the user may keep it); a new one gets the mode
// the umask leaves of 0666. Anything but a regular file, and a file without
// any write permission, is refused untouched.
Written ReplaceFile(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace set_tool
