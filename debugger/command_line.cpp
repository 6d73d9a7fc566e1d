/*
 * Turns keys into an edited debug line and, on Enter, into a command. Typing and erasing change
 * the console's line and the screen together; Enter parses the line and calls a handler from a
 * table indexed by the command, which runs it and ends in a new prompt or "Huh?". A line the first
 * parser cannot use gets a second try among the extra commands. Without extras_ there is no
 * history, no symbol names and no breakpoints, and the plain commands run directly.
 */
#include "debugger/command_line.h"

#include "debugger/symbolic_names.h"

namespace debugger {
namespace {

constexpr uint8_t kEnter = 0x0D;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint16_t kUpKey = 0x4800;
constexpr uint16_t kDownKey = 0x5000;

// Character i of the line stands at column i + 1.
constexpr console::ScreenPos CommandColumn(uint16_t index) {
  return console::Pos(console::kCommandRow, console::LeftColumn(console::kCommandText) + index);
}

std::optional<uint16_t> AddressOf(const ParsedLine& line) {
  return line.has_address ? std::optional<uint16_t>(line.address) : std::nullopt;
}

}  // namespace

// The screen steps around each command, by what the line asks for.
constexpr DebugCommandLine::StepsRow DebugCommandLine::kStepsTable[kDebugCommandCount] = {
    {DebugCommand::kNone, &DebugCommandLine::NewPrompt},
    {DebugCommand::kShowRegisters, &DebugCommandLine::Registers},
    {DebugCommand::kShowByte, &DebugCommandLine::ShowByte},
    {DebugCommand::kSetByte, &DebugCommandLine::SetByte},
    {DebugCommand::kGo, &DebugCommandLine::Go},
    {DebugCommand::kUnassemble, &DebugCommandLine::Unassemble},
    {DebugCommand::kDump, &DebugCommandLine::Dump},
    {DebugCommand::kStep, &DebugCommandLine::Step},
    {DebugCommand::kSetRegister, &DebugCommandLine::SetRegister},
    {DebugCommand::kHuh, &DebugCommandLine::Huh},
};
// ExecuteCommandLine uses the command as an index and does not search, so a row out of place would
// run the wrong command.
static_assert([] {
  for (size_t i = 0; i < kDebugCommandCount; ++i) {
    if (static_cast<size_t>(DebugCommandLine::kStepsTable[i].command) != i) return false;
  }
  return true;
}(), "one row per command, in the order of DebugCommand");

// The steps around the commands beyond the help text's.
constexpr DebugCommandLine::ExtraStepsRow DebugCommandLine::kExtraStepsTable[6] = {
    {ExtraCommand::kNone, &DebugCommandLine::NotOurs},
    {ExtraCommand::kListBreakpoints, &DebugCommandLine::ListBreakpoints},
    {ExtraCommand::kSetBreakpoint, &DebugCommandLine::SetBreakpoint},
    {ExtraCommand::kClearBreakpoint, &DebugCommandLine::ClearBreakpoint},
    {ExtraCommand::kClearAllBreakpoints, &DebugCommandLine::ClearAllBreakpoints},
    {ExtraCommand::kStepOver, &DebugCommandLine::StepOver},
};
// Checks only the rows that are there: a new ExtraCommand also needs its own row and a larger
// array size, or the lookup would run past the end.
static_assert([] {
  for (size_t i = 0; i < std::size(DebugCommandLine::kExtraStepsTable); ++i) {
    if (static_cast<size_t>(DebugCommandLine::kExtraStepsTable[i].command) != i) return false;
  }
  return true;
}(), "one row per extra command, in the order of ExtraCommand");

void DebugCommandLine::DebugKeyHandler(uint16_t key_code) {
  // Up and Down are compared as whole key codes because their low byte is 0. Without extras_,
  // 0x4800 becomes character 0 below and does nothing.
  if (extras_ != nullptr && key_code == kUpKey) return Recall(extras_->history.Older(console_.line()));
  if (extras_ != nullptr && key_code == kDownKey) return Recall(extras_->history.Newer());
  const auto character = static_cast<uint8_t>(key_code);
  if (character == kEnter) {
    ExecuteCommandLine();
  } else if (character == kBackspace) {
    Erase();
  } else if (character >= kFirstPrintable) {
    Type(character);
  }
  // Other control characters, and the 0 of keys without a character, do nothing.
}

void DebugCommandLine::Type(uint8_t character) {
  CommandLine& line = console_.line();
  if (line.length == MaxCommandLength) return;
  line.text[line.length] = character;
  // The length is still the old one here: with three characters typed, the new one goes to index
  // 3, and the cursor then moves to index 4.
  console_.screen().WriteChar(CommandColumn(line.length), character);
  ++line.length;
  console_.screen().SetCursor(CommandColumn(line.length));
}

void DebugCommandLine::Erase() {
  CommandLine& line = console_.line();
  if (line.length == 0) return;
  // Counted down first, so that the blank and the cursor land on the last character: from length 3
  // that is index 2. The byte stays in the text, where the length alone marks the end.
  --line.length;
  console_.screen().WriteChar(CommandColumn(line.length), ' ');
  console_.screen().SetCursor(CommandColumn(line.length));
}

// An earlier line in place of the one typed, to be edited and run as typed.
void DebugCommandLine::Recall(const CommandLine* line) {
  // Null means either end of the history; the line shown stays and can still be edited.
  if (line == nullptr) return;
  // The whole text area is blanked, so nothing of a longer line is left behind a shorter one.
  console_.screen().FillRect(console::kCommandText, console::AttrNormal);
  console_.ShowDebugPromptWith(*line);
}

ParsedLine DebugCommandLine::Parse(const CommandLine& typed) const {
  if (extras_ == nullptr || extras_->symbols.empty()) return ParseCommandLine(typed.text.data(), typed.length);
  const ResolvedLine resolved = ResolveNames(typed.text.data(), typed.length, extras_->symbols);
  // A name that does not resolve counts as kHuh, which still lets ExecuteCommandLine try the line
  // as an extra command.
  if (!resolved.ok) return {.command = DebugCommand::kHuh};
  return ParseCommandLine(resolved.text.data(), resolved.length);
}

void DebugCommandLine::ExecuteCommandLine() {
  console_.screen().SetCursor(kLineStart);
  // This refers to the console's live line, so it is remembered and parsed before a handler
  // scrolls and prompts again.
  const CommandLine& typed = console_.line();
  // Kept before parsing, so a line that ends in "Huh?" can be recalled and corrected too.
  if (extras_ != nullptr) extras_->history.Remember(typed);
  const ParsedLine line = Parse(typed);
  // The commands beyond the help text's live on lines it answers with "Huh?".
  if (line.command == DebugCommand::kHuh && extras_ != nullptr) {
    // Takes the text as typed, not the resolved one, together with the symbols. A line unknown
    // here as well gives kNone, whose row answers "Huh?".
    const ExtraLine extra = ParseExtraLine(typed.text.data(), typed.length, extras_->symbols);
    const ExtraStepsRow& row = kExtraStepsTable[static_cast<size_t>(extra.command)];
    (this->*row.steps)(extra);
    return;
  }
  const StepsRow& row = kStepsTable[static_cast<size_t>(line.command)];
  (this->*row.steps)(line);
}

void DebugCommandLine::NewPrompt(const ParsedLine&) { console_.ScrollAndPrompt(); }

void DebugCommandLine::Registers(const ParsedLine&) {
  console_.ScrollConsole();
  commands_.ShowRegisters();
  console_.ShowDebugPrompt();
}

// The command's line scrolls first, so an address that does not scan leaves an
// empty line before "Huh?"; false when it did not.
bool DebugCommandLine::ScrollWithAddress(const ParsedLine& line) {
  console_.ScrollConsole();
  if (line.address_ok) return true;
  console_.AnswerHuh();
  return false;
}

void DebugCommandLine::ShowByte(const ParsedLine& line) {
  if (!ScrollWithAddress(line)) return;
  commands_.ShowByte(line.space, line.address);
  console_.ScrollAndPrompt();
}

void DebugCommandLine::SetByte(const ParsedLine& line) {
  // Nothing scrolls before this, so the typed line is still on the command row while the command
  // runs and moves up afterwards.
  commands_.SetByte(line.space, line.address, static_cast<uint8_t>(line.value));
  console_.ScrollAndPrompt();
}

void DebugCommandLine::Go(const ParsedLine& line) {
  if (!ScrollWithAddress(line)) return;
  if (extras_ != nullptr) {
    // This way is taken even with no breakpoint set, because it records that the program may have
    // run; that matters when a breakpoint is set before the program halts.
    extras_->breakpoints.Go(AddressOf(line));
  } else {
    commands_.GoCommand(AddressOf(line));
  }
  // A failed G leaves its message on the command row, so the row has to scroll up before the
  // prompt. The breakpoint commands below show whole lines and need only the prompt.
  console_.ScrollAndPrompt();
}

void DebugCommandLine::Unassemble(const ParsedLine& line) {
  if (!ScrollWithAddress(line)) return;
  commands_.UnassembleCommand(AddressOf(line));
  console_.ShowDebugPrompt();
}

void DebugCommandLine::Dump(const ParsedLine& line) {
  if (!ScrollWithAddress(line)) return;
  commands_.DumpCommand(AddressOf(line));
  console_.ShowDebugPrompt();
}

void DebugCommandLine::Step(const ParsedLine&) {
  console_.ScrollConsole();
  if (extras_ != nullptr) {
    // Also clears the note that the program may have run, so the halt after the step is not
    // reported as a stop.
    extras_->breakpoints.Step();
  } else {
    commands_.StepOnce();
  }
  console_.ShowDebugPrompt();
}

void DebugCommandLine::SetRegister(const ParsedLine& line) {
  console_.ScrollConsole();
  commands_.SetRegister(line.target, line.value);
  console_.ShowDebugPrompt();
}

void DebugCommandLine::Huh(const ParsedLine&) { console_.AnswerHuh(); }

void DebugCommandLine::NotOurs(const ExtraLine&) { console_.AnswerHuh(); }

// Like the other extra handlers, this uses extras_ unchecked: their table is reached only when it
// is set.
void DebugCommandLine::ListBreakpoints(const ExtraLine&) {
  console_.ScrollConsole();
  extras_->breakpoints.List();
  console_.ShowDebugPrompt();
}

void DebugCommandLine::SetBreakpoint(const ExtraLine& line) {
  console_.ScrollConsole();
  extras_->breakpoints.Set(line.address);
  console_.ShowDebugPrompt();
}

void DebugCommandLine::ClearBreakpoint(const ExtraLine& line) {
  console_.ScrollConsole();
  extras_->breakpoints.Clear(line.address);
  console_.ShowDebugPrompt();
}

void DebugCommandLine::ClearAllBreakpoints(const ExtraLine&) {
  console_.ScrollConsole();
  extras_->breakpoints.ClearAll();
  console_.ShowDebugPrompt();
}

// Over a JSR the program runs, as after G; any other instruction steps, as S.
void DebugCommandLine::StepOver(const ExtraLine&) {
  console_.ScrollConsole();
  // False also covers a failed register read, whose message is already a line of its own, so only
  // the prompt is due.
  if (extras_->breakpoints.StepOver()) {
    console_.ScrollAndPrompt();
  } else {
    console_.ShowDebugPrompt();
  }
}

}  // namespace debugger
