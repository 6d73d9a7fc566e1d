// The PC's side of the graphics editor that runs on the console: the mode's
// enter and key handlers over the directory browser, the set files and the
// define dialogs, all talking to the editor through its mailbox.
#pragma once

#include <array>
#include <cstdint>

#include "console/beeper.h"
#include "console/keyboard.h"
#include "console/prompt_line.h"
#include "console/screen.h"
#include "console/tick_timer.h"
#include "graphics/define_dialog.h"
#include "graphics/directory_screen.h"
#include "graphics/editor_mailbox.h"
#include "graphics/set_files.h"
#include "link/board_protocol.h"
#include "link/file_record.h"
#include "link/memory_image.h"
#include "link/serial_port.h"

namespace graphics {

struct GraphicsServices {
  console::Screen& screen;
  console::PromptLine& prompt;
  console::Keyboard& keyboard;
  console::Beeper& beeper;
  console::TickTimer& ticks;
  board_link::SerialPort& serial;
  board_link::BoardProtocol& protocol;
  board_link::FileServices& files;
  board_link::MemoryImageFile& images;
};

class GraphicsEditor {
 public:
  explicit GraphicsEditor(const GraphicsServices& services);
  GraphicsEditor(const GraphicsEditor&) = delete;
  GraphicsEditor& operator=(const GraphicsEditor&) = delete;

  // On entering the mode: the work area cleared, the legend, then the directory.
  void GraphicsEnterHandler();
  // Every key of the mode but Esc and F1-F6.
  void GraphicsKeyHandler(uint16_t key_code);

  EditorMailbox& mailbox() { return mailbox_; }
  DirectoryScreen& directory() { return directory_; }
  SetFiles& set_files() { return set_files_; }
  DefineDialogs& define() { return define_; }

 private:
  struct CharacterKey {
    uint8_t character;
    bool either_case;  // compared with bit 5 cleared
    void (GraphicsEditor::*action)();
  };
  static const std::array<CharacterKey, 7> kCharacterKeys;

  void Select() { directory_.SelectEntry(); }
  void Kill() { directory_.KillEntry(); }
  void Push() { directory_.PushChar(); }
  void Pop() { directory_.PopChar(); }
  void Save() { set_files_.SaveGraphicsSet(); }
  void Load() { set_files_.LoadGraphicsSet(); }
  void Define() { define_.DefineDialog(); }

  console::Screen& screen_;
  EditorMailbox mailbox_;
  DirectoryScreen directory_;
  SetFiles set_files_;
  DefineDialogs define_;
};

}  // namespace graphics
