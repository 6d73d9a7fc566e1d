// Whole-program scenarios of the graphics editor mode: quiv on a simulated PC
// whose board's editor mailbox is served by a scripted editor of the test's.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/main_screen.h"
#include "graphics/controller_legend.h"
#include "test_support/editor_test_rig.h"
#include "test_support/scenario.h"

namespace scenario {

using graphics::EditorCommand;
using graphics::MailboxBlock;
using graphics::test::Entry;
using graphics::test::NameOf;

inline constexpr uint8_t kGraphicsEditorStatus = 0x40;

// `count` entries named E0, E1, ... with the type letters in turn.
inline std::vector<std::array<uint8_t, 9>> Entries(int count) {
  static constexpr char kTypes[] = "ABCOPS";
  std::vector<std::array<uint8_t, 9>> entries;
  for (int i = 0; i < count; ++i) entries.push_back(Entry(kTypes[i % 6], "E" + std::to_string(i)));
  return entries;
}

// The 16 columns of a directory cell on the screen.
inline std::string CellText(platform::Simulation& sim, int cell) {
  return sim.Row(10 + cell / 5).substr(16 * (cell % 5), 16);
}
inline std::string EntryCell(char type, const std::string& name) {
  return std::string(1, type) + "-" + (name + std::string(8, ' ')).substr(0, 8) + std::string(6, ' ');
}

// quiv with the graphics editor running, its directory loaded.
class GraphicsRun {
 public:
  using Setup = std::function<void(graphics::test::ScriptedEditor&)>;
  // `setup` prepares the editor before the program starts.
  explicit GraphicsRun(std::vector<std::array<uint8_t, 9>> directory = {}, const Setup& setup = nullptr) {
    editor.directory = std::move(directory);
    if (setup) setup(editor);
    line.set_hook(editor.Hook());
    line.board().set_status(kGraphicsEditorStatus);
    platform::SimulationSettings settings;
    settings.cables[0] = platform::Cable::kCustom;
    settings.custom_lines[0] = &line;
    sim = std::make_unique<platform::Simulation>(&shell::QuivProgram, settings);
    // Two polls confirm the mode, then one exchange for each entry and the end.
    sim->RunFor(2 * kSecond + static_cast<Nanos>(editor.directory.size() + 1) * 100 * kMillisecond);
  }

  void Press(const std::vector<uint16_t>& key_codes, Nanos then = 2 * kSecond) {
    for (uint16_t key : key_codes) sim->Press(key);
    sim->RunFor(then);
  }
  void Type(const std::string& text, Nanos then = 500 * kMillisecond) { TypeInChunks(*sim, text, then); }
  // Text and Enter, then time for what follows.
  void Answer(const std::string& text, Nanos then = 2 * kSecond) {
    Type(text, 50 * kMillisecond);
    Press({keys::kEnter}, then);
  }

  std::string PromptRow() { return sim->Row(24); }
  // The commands the editor was sent since the last Forget().
  std::vector<EditorCommand> Commands() const {
    const std::vector<EditorCommand> all = editor.Commands();
    return std::vector<EditorCommand>(all.begin() + static_cast<std::ptrdiff_t>(forgotten_), all.end());
  }
  std::vector<MailboxBlock> Requests(EditorCommand code) const {
    std::vector<MailboxBlock> found;
    for (std::size_t i = forgotten_; i < editor.requests.size(); ++i) {
      if (editor.requests[i][graphics::kCommandField] == static_cast<uint8_t>(code)) found.push_back(editor.requests[i]);
    }
    return found;
  }
  void Forget() { forgotten_ = editor.requests.size(); }
  board::Board& board() { return line.board(); }

  graphics::test::ScriptedEditor editor;
  graphics::test::EditorServedLine line;
  std::unique_ptr<platform::Simulation> sim;

 private:
  std::size_t forgotten_ = 0;
};

inline std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }
inline std::string WithPressAKey(const std::string& text) { return Padded(text + "  Press a key..."); }

// A directory fetch: FirstEntry, then NextEntry up to the end entry.
inline std::vector<EditorCommand> DirectoryFetch(std::size_t entries) {
  std::vector<EditorCommand> commands = {EditorCommand::kFirstEntry};
  commands.insert(commands.end(), entries, EditorCommand::kNextEntry);
  return commands;
}

inline std::vector<EditorCommand> operator+(std::vector<EditorCommand> a, const std::vector<EditorCommand>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace scenario
