/*
 * Turns the command line into one of three jobs: listing a directory, drawing character sets as a
 * PNG, or putting a picture into a set file. Run gathers all options and words first, checks them
 * against the command table, and then calls the member function the table names. The commands read
 * and check their inputs before they write, so a refusal leaves the output file untouched. Results
 * go to one stream and complaints to the other, and the returned number is the exit status.
 */
#include "set_tool/set_tool.h"

#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "set_tool/character_sets.h"
#include "set_tool/data_listing.h"
#include "set_tool/host_files.h"
#include "set_tool/picture_colours.h"
#include "set_tool/png_codec.h"
#include "set_tool/video_file.h"

namespace set_tool {
namespace {

// The default scale and colours are spelled out here by hand and also stand in CommandLine and
// kDefaultColours, so a change there needs one here.
constexpr char kUsage[] =
    "Usage: quiv-set list NAME\n"
    "       quiv-set png NAME [OUT.png] [--set=N] [--scale=N] [--no-grid] [--colours=C0,C1,C2,C3]\n"
    "       quiv-set import IN.png NAME --set=N [--colours=C0,C1,C2,C3]\n"
    "\n"
    "A graphics set is two files that quiv saves with S and loads with L in the\n"
    "graphics editor: NAME.DRW (the directory and structures) and NAME.VID (the\n"
    "character sets, video memory 0000-1FFF: set 0 at 0000, set 1 at 1000, 256\n"
    "characters each). NAME may be given with its directory and with .VID or .DRW;\n"
    "its case does not matter for files that exist.\n"
    "\n"
    "  list    the directory of NAME.DRW, one entry a line: type letter, name,\n"
    "          pointer; for a character set (C) its video address\n"
    "  png     the character sets of NAME.VID as a picture (OUT.png, else NAME.png):\n"
    "          16 characters a row, the sets one under the other, a grid between\n"
    "          characters\n"
    "  import  a picture of 128x128 pixels and at most four colours becomes set N\n"
    "          of NAME.VID (made if missing); every other byte stays as it was\n"
    "\n"
    "  --set=N       png: only set N (0 or 1); import: the set to replace\n"
    "  --scale=N     png: each pixel N by N (1-16, default 2)\n"
    "  --no-grid     png: no grid between characters\n"
    "  --colours=C0,C1,C2,C3 (or --colors)\n"
    "                the colours 0-3 as RRGGBB (default 000000,555555,AAAAAA,FFFFFF);\n"
    "                import: which colour of the picture is which number\n"
    "  -h, --help, --version\n"
    "\n"
    "Without --colours, import takes a palette picture's index as the colour number;\n"
    "in another picture the default greys keep their numbers and other colours are\n"
    "numbered by brightness, darkest first.\n"
    "\n"
    "A round trip: draw set 0 as the picture import takes, edit it, bring it back,\n"
    "then load the set with L in quiv's graphics editor:\n"
    "  quiv-set png HERO hero0.png --set=0 --scale=1 --no-grid\n"
    "  (edit hero0.png in an image editor, keep its four colours, save it as PNG)\n"
    "  quiv-set import hero0.png HERO --set=0\n"
    "  (in quiv's graphics editor: L, HERO)\n"
    "\n"
    "Pictures and set files are written through a new file renamed over the old one,\n"
    "which keeps its mode; a link is written through; nothing but a regular file is\n"
    "ever replaced.\n"
    "\n"
    "Exit status: 0 done, 1 the output could not be written, 2 the command line or\n"
    "an input is wrong or cannot be read; nothing is written then.\n";

// Set files and pictures are small; anything larger is not one.
constexpr std::size_t kLargestInput = 1 << 20;

// One bit each, so that the options given and the options a command accepts are both plain masks
// that can be compared with &.
enum Option : unsigned {
  kSet = 1 << 0,
  kScale = 1 << 1,
  kNoGrid = 1 << 2,
  kColours = 1 << 3,
};

struct OptionName {
  std::string_view name;
  Option option;
  bool takes_value;
};

// Both spellings share one bit and one parser. A complaint that the option does not suit a command
// uses the first entry with that bit, so --colors is reported as --colours.
constexpr std::array<OptionName, 5> kOptions = {{
    {"--set", kSet, true},
    {"--scale", kScale, true},
    {"--no-grid", kNoGrid, false},
    {"--colours", kColours, true},
    {"--colors", kColours, true},
}};

// What was typed, with defaults for the rest. The mask `given` tells --set=0 from no --set at all,
// which the value 0 cannot. The command's name is the first of `words` until Run removes it; after
// that words[0] is the command's first operand.
struct CommandLine {
  unsigned given = 0;
  int set = 0;
  int scale = 2;
  std::optional<FourColours> colours;
  std::vector<std::string> words;
};

// Keeps references to the two streams, so they must outlive it.
class Tool {
 public:
  Tool(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

  int Run(std::span<const char* const> arguments);

 private:
  // The word counts leave out the command's own name, and `options` is the mask of those it
  // accepts.
  struct Command {
    std::string_view name;
    std::size_t fewest_words;
    std::size_t most_words;
    unsigned options;
    int (Tool::*run)(const CommandLine&);
  };
  static const std::array<Command, 3> kCommands;

  int List(const CommandLine& line);
  int Png(const CommandLine& line);
  int Import(const CommandLine& line);

  // Returns the exit status so that a command can report and leave in one statement. The helpers
  // that return bool use it for the message only, and their callers return kExitRefused
  // themselves.
  int Refuse(const std::string& what) {
    err_ << "quiv-set: " << what << "\n";
    return kExitRefused;
  }
  int CommandLineFault(const std::string& what) {
    err_ << "quiv-set: " << what << "\nTry 'quiv-set --help'.\n";
    return kExitRefused;
  }
  bool ParseOption(std::string_view word, CommandLine& line, std::string& problem);
  // Reads a set file or picture whole; false after saying why.
  bool ReadInput(const std::string& path, FileBytes& read);
  // The set file `name` stands for; false after saying why, when two files match it in other cases.
  bool FindSetFile(const std::string& name, std::string& path);

  std::ostream& out_;
  std::ostream& err_;
};

const std::array<Tool::Command, 3> Tool::kCommands = {{
    {"list", 1, 1, 0, &Tool::List},
    {"png", 1, 2, kSet | kScale | kNoGrid | kColours, &Tool::Png},
    {"import", 2, 2, kSet | kColours, &Tool::Import},
}};

// The text must be a number to its last character: "1x", "+1", an empty text and a value too large
// for int all give nothing. A minus sign is accepted, so callers check the range.
std::optional<int> Number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Only `text` is folded to upper case, so `end` must be given in capitals. The folding covers a-z
// alone and does not depend on the locale.
bool EndsWithCaseless(const std::string& text, std::string_view end) {
  if (text.size() < end.size()) return false;
  for (std::size_t i = 0; i < end.size(); ++i) {
    const char c = text[text.size() - end.size() + i];
    if ((c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c) != end[i]) return false;
  }
  return true;
}

// The set's name without .VID or .DRW: the stem both its files are named from.
std::string SetStem(const std::string& name) {
  // Both endings are four characters long. Either file of a set can therefore be named for any
  // command: list with hero.vid looks for hero.DRW.
  if (EndsWithCaseless(name, ".VID") || EndsWithCaseless(name, ".DRW")) return name.substr(0, name.size() - 4);
  return name;
}

// Records one option in `line`, or returns false with `problem` filled in for the caller to print.
// An option given twice is accepted and its last value counts.
bool Tool::ParseOption(std::string_view word, CommandLine& line, std::string& problem) {
  const std::size_t equals = word.find('=');
  // Without an equals sign the position is npos, and the name is the whole word.
  const std::string_view name = word.substr(0, equals);
  const std::string_view value = equals == std::string_view::npos ? std::string_view{} : word.substr(equals + 1);
  for (const OptionName& option : kOptions) {
    if (option.name != name) continue;
    // What counts is the equals sign, not the text behind it. "--no-grid=" is refused here, while
    // "--set=" gets past and fails as a number.
    if (option.takes_value != (equals != std::string_view::npos)) {
      problem = option.takes_value ? std::string(name) + " needs a value (" + std::string(name) + "=...)"
                                   : std::string(name) + " takes no value";
      return false;
    }
    line.given |= option.option;
    if (option.option == kSet) {
      const auto set = Number(value);
      if (!set || *set < 0 || *set >= kCharacterSets) {
        problem = "--set is 0 or 1: the set files hold two character sets";
        return false;
      }
      line.set = *set;
    } else if (option.option == kScale) {
      const auto scale = Number(value);
      if (!scale || *scale < 1 || *scale > kLargestScale) {
        problem = "--scale is a number from 1 to " + std::to_string(kLargestScale);
        return false;
      }
      line.scale = *scale;
    } else if (option.option == kColours) {
      line.colours = ParseColours(value);
      if (!line.colours) {
        problem = "--colours takes four colours RRGGBB, parted by commas: --colours=000000,555555,AAAAAA,FFFFFF";
        return false;
      }
    }
    return true;
  }
  problem = "unknown option " + std::string(word);
  return false;
}

// Arguments are taken from left to right, so --help or --version ends the run at once, but a
// faulty option standing before it is reported first.
int Tool::Run(std::span<const char* const> arguments) {
  CommandLine line;
  bool options_end = false;
  for (const char* argument : arguments) {
    const std::string_view word = argument;
    if (!options_end && (word == "-h" || word == "--help")) {
      out_ << kUsage;
      return kExitDone;
    }
    if (!options_end && word == "--version") {
      out_ << "quiv-set " << QUIV_VERSION << "\n";
      return kExitDone;
    }
    // After a bare -- each further word is an operand, even one that looks like an option, so
    // files whose names start with a dash can be given.
    if (!options_end && word == "--") {
      options_end = true;
    } else if (!options_end && word.size() > 1 && word[0] == '-') {
      std::string problem;
      if (!ParseOption(word, line, problem)) return CommandLineFault(problem);
    } else {
      // A lone "-" lands here too, as it is too short to be an option.
      line.words.emplace_back(word);
    }
  }
  if (line.words.empty()) return CommandLineFault("which command: list, png or import?");
  for (const Command& command : kCommands) {
    if (command.name != line.words.front()) continue;
    // From here on messages take the name from the table, because the front of the list is now the
    // first operand.
    line.words.erase(line.words.begin());
    if (line.words.size() < command.fewest_words || line.words.size() > command.most_words) {
      return CommandLineFault(std::string(command.name) + " takes " +
                              (command.name == "list"  ? "a set's NAME"
                               : command.name == "png" ? "a set's NAME and perhaps OUT.png"
                                                       : "IN.png and a set's NAME"));
    }
    // This has to wait until all words are read, since options may stand before the command, as in
    // "--set=0 png HERO". For example, import has no kScale in its mask and so refuses --scale.
    for (const OptionName& option : kOptions) {
      if ((line.given & option.option) != 0 && (command.options & option.option) == 0) {
        return CommandLineFault(std::string(option.name) + " is not for " + std::string(command.name));
      }
    }
    return (this->*command.run)(line);
  }
  return CommandLineFault("unknown command " + line.words.front() + ": list, png or import");
}

// A file that does not exist is no fault here; the later read finds that out, and import needs it
// to make a new file. The path is set even on failure, but callers use it only after true.
bool Tool::FindSetFile(const std::string& name, std::string& path) {
  const FoundFile found = FindFile(name);
  path = found.path;
  if (found.ambiguous) Refuse(name + ": more than one file has this name in another case: name it exactly");
  return !found.ambiguous;
}

bool Tool::ReadInput(const std::string& path, FileBytes& read) {
  read = ReadWholeFile(path, kLargestInput);
  if (!read.ok) Refuse(path + ": " + read.problem);
  return read.ok;
}

int Tool::List(const CommandLine& line) {
  std::string path;
  if (!FindSetFile(SetStem(line.words[0]) + ".DRW", path)) return kExitRefused;
  FileBytes read;
  if (!ReadInput(path, read)) return kExitRefused;
  // The whole file is listed before the first line is printed, so a faulty one puts nothing on the
  // output stream.
  const DataListing listing = ListDataFile(read.bytes);
  if (!listing.ok) return Refuse(path + ": " + listing.problem);
  out_ << path << ": " << listing.summary << "\n";
  for (const std::string& entry : listing.lines) out_ << entry << "\n";
  return kExitDone;
}

int Tool::Png(const CommandLine& line) {
  const std::string stem = SetStem(line.words[0]);
  std::string path;
  if (!FindSetFile(stem + ".VID", path)) return kExitRefused;
  // The default name comes from the name as typed, not from the file found: "hero" gives hero.png
  // even when the file read is HERO.VID.
  const std::string picture_path = line.words.size() > 1 ? line.words[1] : stem + ".png";
  FileBytes read;
  if (!ReadInput(path, read)) return kExitRefused;
  VideoFile video;
  if (!ReadVideoFile(read.bytes, video)) return Refuse(path + ": " + video.records.problem);
  PictureLayout layout;
  layout.scale = line.scale;
  layout.grid = (line.given & kNoGrid) == 0;
  // Tests the mask and not the number, because 0 is both the default and a real set. Without --set
  // the layout keeps its own choice of sets.
  if ((line.given & kSet) != 0) {
    layout.first_set = line.set;
    layout.set_count = 1;
  }
  const IndexedPicture picture = DrawCharacterSets(video.memory, layout);
  const FourColours colours = line.colours.value_or(kDefaultColours);
  const std::array<Rgb, 5> palette = {colours[0], colours[1], colours[2], colours[3], kGridColour};
  std::vector<uint8_t> png;
  // The grid's colour is the fifth entry and is left out when there is no grid, so that the
  // palette holds just colours 0-3 and an index is the colour number.
  if (!EncodeIndexedPng(picture, std::span(palette).first(layout.grid ? 5 : 4), png)) {
    err_ << "quiv-set: " << picture_path << ": the picture could not be made\n";
    return kExitNotWritten;
  }
  const Written written = ReplaceFile(picture_path, png);
  if (!written.ok) {
    err_ << "quiv-set: " << picture_path << ": " << written.problem << "\n";
    return kExitNotWritten;
  }
  // The last set drawn, inclusive: first set 0 and a count of 2 give 1, printed as "sets 0-1".
  const int last_set = layout.first_set + layout.set_count - 1;
  out_ << picture_path << ": " << (layout.set_count == 1 ? "set " : "sets ") << layout.first_set
       << (layout.set_count == 1 ? "" : "-" + std::to_string(last_set)) << " of " << path << ", " << picture.width
       << "x" << picture.height << " pixels\n";
  return kExitDone;
}

// Works in memory up to the final ReplaceFile: the picture is decoded, mapped to colour numbers
// and encoded, and the new file's bytes are built, before anything is written.
int Tool::Import(const CommandLine& line) {
  // The set must be named, as falling back on the default 0 would overwrite set 0 unasked.
  if ((line.given & kSet) == 0)
    return CommandLineFault("import needs --set=N: which set of the file the picture becomes");
  const std::string& picture_path = line.words[0];
  std::string path;
  if (!FindSetFile(SetStem(line.words[1]) + ".VID", path)) return kExitRefused;
  FileBytes picture_file;
  if (!ReadInput(picture_path, picture_file)) return kExitRefused;
  // Static because of its size, about 64 KB. Calls share it, so two imports must not run at the
  // same time in one process; a successful decode fills all of it anew.
  static SetPicture picture;
  const DecodeResult decoded = DecodeSetPicture(picture_file.bytes, picture);
  if (decoded.outcome == Decoded::kWrongSize) {
    return Refuse(picture_path + " is " + std::to_string(decoded.width) + "x" + std::to_string(decoded.height) +
                  " pixels: a character set is 128x128 (quiv-set png NAME --set=N --scale=1 --no-grid draws one)");
  }
  if (decoded.outcome == Decoded::kUnreadable) {
    return Refuse(picture_path + ": not a picture that can be read (" + decoded.problem + ")");
  }
  CharacterColours colours{};
  const ColourMapping mapping = MapPictureColours(picture, line.colours, colours);
  if (!mapping.ok) return Refuse(picture_path + ": " + mapping.problem);
  std::array<uint8_t, kCharacterSetLength> characters{};
  EncodeCharacterSet(colours, characters);

  // Read directly and not through ReadInput, which would report a missing file as a fault.
  const FileBytes old = ReadWholeFile(path, kLargestInput);
  std::vector<uint8_t> bytes;
  if (old.ok) {
    VideoFile video;
    // The old file must be read without a fault before its set is replaced; a damaged one is
    // refused and left as it is.
    if (!ReadVideoFile(old.bytes, video)) return Refuse(path + ": " + video.records.problem);
    bytes = ReplaceCharacterSet(old.bytes, video, line.set, characters);
  } else if (old.missing) {
    // Only a file reported as missing leads to a new one. Other read failures are refused below,
    // so a file that exists but cannot be read is not replaced.
    bytes = NewVideoFile(line.set, characters);
  } else {
    return Refuse(path + ": " + old.problem);
  }
  const Written written = ReplaceFile(path, bytes);
  if (!written.ok) {
    err_ << "quiv-set: " << path << ": " << written.problem << "\n";
    return kExitNotWritten;
  }
  out_ << path << ": set " << line.set << " from " << picture_path << (old.missing ? " (a new file)" : "") << "\n";
  return kExitDone;
}

}  // namespace

// Makes a new Tool for each call and takes the streams from the caller, so the output can be sent
// anywhere.
int RunSetTool(std::span<const char* const> arguments, std::ostream& out, std::ostream& err) {
  Tool tool(out, err);
  return tool.Run(arguments);
}

}  // namespace set_tool
