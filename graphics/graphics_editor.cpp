#include "graphics/graphics_editor.h"

#include "console/main_screen.h"
#include "console/screen_layout.h"
#include "graphics/controller_legend.h"

namespace graphics {

// In the order they are tested, after the arrows.
const std::array<GraphicsEditor::CharacterKey, 7> GraphicsEditor::kCharacterKeys = {{
    {0x0D, false, &GraphicsEditor::Select},
    {'K', true, &GraphicsEditor::Kill},
    {'+', false, &GraphicsEditor::Push},  // the main keyboard's "+" and the keypad's alike
    {'-', false, &GraphicsEditor::Pop},
    {'S', true, &GraphicsEditor::Save},
    {'L', true, &GraphicsEditor::Load},
    {'D', true, &GraphicsEditor::Define},
}};

GraphicsEditor::GraphicsEditor(const GraphicsServices& s)
    : screen_(s.screen),
      mailbox_(s.protocol, s.serial, s.ticks),
      directory_(s.screen, s.prompt, s.keyboard, s.beeper, s.ticks, mailbox_),
      set_files_(s.screen, s.prompt, s.files, s.images, mailbox_, directory_),
      define_(s.screen, s.prompt, s.beeper, s.files, mailbox_, directory_) {}

void GraphicsEditor::GraphicsEnterHandler() {
  console::ClearWorkArea(screen_);
  // The legend's characters only: its cells keep the work area's normal video.
  screen_.WriteString(console::kControllerLegend.top_left, ControllerLegend.data());
  directory_.LoadDirectory();
}

void GraphicsEditor::GraphicsKeyHandler(uint16_t key_code) {
  // After a failed load any key only loads the directory again.
  if (directory_.browser().directoryInvalid) {
    directory_.LoadDirectory();
    return;
  }
  if (const console::ArrowStep step = console::ArrowDelta(key_code); step.is_arrow) {
    directory_.MoveCursor(step);
    return;
  }
  const auto character = static_cast<uint8_t>(key_code);
  for (const CharacterKey& key : kCharacterKeys) {
    const uint8_t compared = key.either_case ? static_cast<uint8_t>(character & 0xDF) : character;
    if (compared == key.character) {
      (this->*key.action)();
      return;
    }
  }
}

}  // namespace graphics
