/*
 * Asks question by question for a new named entry and sends it to the editor on the board.
 * DefineDialog saves the screen, takes the name and the type, and runs the matching method from
 * kTypeDialogs, which puts its answers into the shared EditorRequest block and returns an Outcome.
 * The Outcome decides whether the request is sent, the screen simply restored or a message shown
 * first. Animation sends its requests itself, since the list entries must follow the definition.
 * Each way out restores the saved screen once.
 */
#include "graphics/define_dialog.h"

#include <algorithm>


namespace graphics {
namespace {

constexpr char kNameQuestion[] = "What is the 8 char name to use (Esc to cancel)?";
constexpr char kTypeQuestion[] = "Define (A)nimation, (B)ackground, (O)bject, (C)harset, (P)alette, (S)prite?";
constexpr char kOutOfRange[] = "The last value you entered was out of range. ";

constexpr char kBlockSizeQuestion[] = "You can use 1 by 1 blocks or 2 by 2.  Your choice (1 or 2)?";
constexpr char kBackgroundWidthQuestion[] = "What is the width in blocks of this background (4 to 252)?";
constexpr char kBackgroundHeightQuestion[] = "What is the height in blocks of this background (4 to 252)?";
constexpr char kCharacterSetQuestion[] = "What character set (0-15) would you like to use?";
constexpr char kObjectWidthQuestion[] = "What is the width in blocks of this object (16 8x8s max)?";
constexpr char kObjectHeightQuestion[] = "What is the height in blocks of this object (12 8x8s max)?";
constexpr char kBlinkPalettesQuestion[] = "How many of these palettes do you want to blink (0-4)?";
constexpr char kBlinkFramesQuestion[] = "What is the number of frames in the blink (0-255)?";
constexpr char kBlinkFrequencyQuestion[] = "What is the frequency in 1/60 clock ticks (0-255)?";
constexpr char kSpriteBlockSizeQuestion[] = "You can use 1 by 1 blocks or 1 by 2.  Your choice (1 or 2)?";
constexpr char kBaseSpriteQuestion[] = "What is the base sprite (0-63) to be used?";
constexpr char kSpriteWidthQuestion[] = "What is the width in text cells of this sprite (8 max)?";
constexpr char kSpriteHeightQuestion[] = "What is the height in BLOCKS of this sprite (12 8x8s max)?";
constexpr char kAnimationKindQuestion[] = "Is this a (S)prite animation or an (O)bject animation?";
constexpr char kAnimationFrequencyQuestion[] = "What is the animation frequency in 1/60 clock ticks (2-255)?";
constexpr char kAnimationListQuestion[] = "What is the name of the file with the animation list? ";
constexpr char kBadAnimationList[] = "The animation list file could not be found or was bad.";
constexpr char kAnimationListCount[] = "The animation list must have 1 to 255 entries.";
constexpr char kUpdatingAnimation[] = "Updating animation entry, please wait...";

constexpr uint32_t kLargestBackground = 15630;  // blocks, width times height
constexpr uint32_t kLargestSprite = 64;         // width times height, in blocks of one
constexpr uint8_t kTallSprite = 0x80;            // the base sprite's bit for 1 by 2 blocks
constexpr uint8_t kLargestAnimationList = 255;

constexpr uint8_t LowByte(uint16_t value) { return static_cast<uint8_t>(value); }
// Clears bit 5, which turns a into A. Other characters change too (the digit 1 becomes 0x11), so
// the result serves only for comparing with letters.
constexpr uint8_t Uppercase(char c) { return static_cast<uint8_t>(c & 0xDF); }
constexpr bool Within(uint32_t value, uint32_t low, uint32_t high) { return value >= low && value <= high; }
// The choices of block size count by the byte that is stored: 257 is 1.
constexpr bool IsBlockChoice(uint16_t value) { return Within(LowByte(value), 1, 2); }
// For questions that only a cancelled prompt can stop.
constexpr bool Anything(uint16_t) { return true; }

}  // namespace

// The enumerator's value is compared with the uppercase letter typed, and that letter also goes
// out as the first byte of the request. A type without a row here is answered with a beep.
const std::array<DefineDialogs::TypeDialog, 6> DefineDialogs::kTypeDialogs = {{
    {DefineType::kAnimation, &DefineDialogs::Animation},
    {DefineType::kBackground, &DefineDialogs::Background},
    {DefineType::kCharacterSet, &DefineDialogs::CharacterSet},
    {DefineType::kPalette, &DefineDialogs::Palette},
    {DefineType::kObject, &DefineDialogs::Object},
    {DefineType::kSprite, &DefineDialogs::Sprite},
}};

// On false, outcome_ says why, and the caller returns it; on true, outcome_ is not touched. The
// test sees the full 16-bit answer but only its low byte goes into the request, so a caller that
// calculates with value must choose between the two: 257 as a block size is stored as 1 while
// value holds 257.
template <typename Accept>
bool DefineDialogs::AskNumber(const char* question, uint16_t offset, Accept accept, uint16_t* value) {
  const console::NumberAnswer answer = prompt_.ReadNumber({question, number_field_});
  if (!answer.ok) {
    outcome_ = Outcome::kCancelled;
    return false;
  }
  if (!accept(answer.value)) {
    outcome_ = Outcome::kOutOfRange;
    return false;
  }
  mailbox_.EditorRequest[offset] = LowByte(answer.value);
  if (value != nullptr) *value = answer.value;
  return true;
}

// An empty answer counts the same as a cancelled one. The text stays in the prompt's field, where
// the callers read it.
bool DefineDialogs::AskText(const console::Prompt& prompt) {
  const console::FieldAnswer answer = prompt_.ReadAnswer(prompt);
  return answer.accepted && answer.length != 0;
}

// Restores the screen itself, so a caller must not do so again; Animation therefore returns
// kFinished after it.
void DefineDialogs::EndWith(const char* message) {
  prompt_.ShowMessageAndWait(message);
  screen_.RestoreScreen();
}

// The screen is saved once, and each return below must have restored it exactly once, here or in a
// called method. kFinished means that the type's own method has already done it.
void DefineDialogs::DefineDialog() {
  screen_.SaveScreen();
  if (!AskText({kNameQuestion, name_field_})) {
    screen_.RestoreScreen();
    return;
  }
  uint8_t* const name = mailbox_.EditorRequest.data() + kDefineNameField;
  // Pads the name to 8 characters: RUN1 gets four blanks, a name of 8 gets none. The copy goes by
  // current_length alone, so the field must not hold more than 8.
  std::fill_n(std::copy_n(name_field_.buffer.data(), name_field_.current_length, name),
              kNameLength - name_field_.current_length, ' ');
  for (;;) {
    if (!AskText({kTypeQuestion, choice_field_})) {
      screen_.RestoreScreen();
      return;
    }
    const uint8_t letter = Uppercase(choice_field_.buffer[0]);
    // Stored before it is known to be valid, which does no harm: nothing is sent until a type's
    // method has run, and the next try overwrites the byte.
    mailbox_.EditorRequest[0] = letter;
    const auto dialog = std::find_if(kTypeDialogs.begin(), kTypeDialogs.end(),
                                     [letter](const TypeDialog& d) { return static_cast<uint8_t>(d.type) == letter; });
    if (dialog == kTypeDialogs.end()) {
      // The name stays; the type is asked again.
      beeper_.Beep();
      continue;
    }
    switch ((this->*dialog->run)()) {
      case Outcome::kSend:
        SendDefinition();
        return;
      case Outcome::kCancelled:
        screen_.RestoreScreen();
        return;
      case Outcome::kOutOfRange:
        EndWith(kOutOfRange);
        return;
      case Outcome::kFinished:
        return;
    }
  }
}

// Sends the request as it stands. On false the message has been shown and the screen restored, so
// callers have nothing left to do but return. The reply is looked at only after the exchange has
// succeeded.
bool DefineDialogs::DefineTaken() {
  if (!mailbox_.EditorExchange(EditorCommand::kDefine)) {
    EndWith(kCantTalkToBoard);
    return false;
  }
  const uint8_t result = mailbox_.EditorReply[kResultField];
  if (result != 0) {
    // Refused: the directory is not fetched again.
    EndWith(DefineErrorMessage(result));
    return false;
  }
  return true;
}

// The saved screen dates from before the definition, so it goes back before the directory is
// loaded anew.
void DefineDialogs::ShowNewDirectory() {
  screen_.RestoreScreen();
  directory_.LoadDirectory();
}

void DefineDialogs::SendDefinition() {
  if (DefineTaken()) ShowNewDirectory();
}

// Each side may be in range and the whole still too large: 252 by 62 is 15624 blocks and passes,
// 252 by 63 is 15876 and is refused.
DefineDialogs::Outcome DefineDialogs::Background() {
  uint16_t width = 0;
  uint16_t height = 0;
  const auto in_range = [](uint16_t v) { return Within(v, 4, 252); };
  if (!AskNumber(kBlockSizeQuestion, kFirstParameter, IsBlockChoice) ||
      !AskNumber(kBackgroundWidthQuestion, kSecondParameter, in_range, &width) ||
      !AskNumber(kBackgroundHeightQuestion, kThirdParameter, in_range, &height)) {
    return outcome_;
  }
  // The block size does not enter the product.
  return uint32_t{width} * height <= kLargestBackground ? Outcome::kSend : Outcome::kOutOfRange;
}

DefineDialogs::Outcome DefineDialogs::CharacterSet() {
  if (!AskNumber(kCharacterSetQuestion, kFirstParameter, [](uint16_t v) { return v <= 15; })) return outcome_;
  // Only one question is asked for this type, so the other two parameters are set here rather than
  // left with whatever the block held.
  mailbox_.EditorRequest[kSecondParameter] = 0x00;
  mailbox_.EditorRequest[kThirdParameter] = 0x00;
  return Outcome::kSend;
}

// With blocks of 2 a width of 8 gives 16 characters and passes, 9 gives 18 and is refused; the
// height stops at 6. A low byte of 0 fails both tests.
DefineDialogs::Outcome DefineDialogs::Object() {
  uint16_t block = 0;
  if (!AskNumber(kBlockSizeQuestion, kFirstParameter, IsBlockChoice, &block)) return outcome_;
  // In 8x8 characters: the stored byte of the answer times the block size.
  const uint32_t size = LowByte(block);
  if (!AskNumber(kObjectWidthQuestion, kSecondParameter, [size](uint16_t v) { return Within(LowByte(v) * size, 1, 16); }) ||
      !AskNumber(kObjectHeightQuestion, kThirdParameter, [size](uint16_t v) { return Within(LowByte(v) * size, 1, 12); })) {
    return outcome_;
  }
  return Outcome::kSend;
}

DefineDialogs::Outcome DefineDialogs::Palette() {
  if (!AskNumber(kBlinkPalettesQuestion, kFirstParameter, Anything) ||
      !AskNumber(kBlinkFramesQuestion, kSecondParameter, Anything) ||
      !AskNumber(kBlinkFrequencyQuestion, kThirdParameter, Anything)) {
    return outcome_;
  }
  return Outcome::kSend;
}

DefineDialogs::Outcome DefineDialogs::Sprite() {
  uint16_t choice = 0;
  uint16_t base = 0;
  uint16_t width = 0;
  // Both answers go to the first parameter, the base over the block choice. That is why the choice
  // is also kept in a variable and the byte put together again below.
  if (!AskNumber(kSpriteBlockSizeQuestion, kFirstParameter, IsBlockChoice, &choice) ||
      !AskNumber(kBaseSpriteQuestion, kFirstParameter, [](uint16_t v) { return v <= 63; }, &base)) {
    return outcome_;
  }
  const bool tall = LowByte(choice) == 2;
  // Base sprite 5 with 1 by 2 blocks is sent as 0x85, with 1 by 1 blocks as 0x05. A base of at
  // most 63 never reaches the top bit.
  mailbox_.EditorRequest[kFirstParameter] = static_cast<uint8_t>(LowByte(base) | (tall ? kTallSprite : 0));
  // The height counts in blocks of one: doubled for 1 by 2 blocks, but not in the area.
  const auto height_fits = [tall, &width](uint16_t v) {
    return Within(uint32_t{v} * (tall ? 2 : 1), 1, 12) && uint32_t{width} * v <= kLargestSprite;
  };
  if (!AskNumber(kSpriteWidthQuestion, kSecondParameter, [](uint16_t v) { return Within(v, 1, 8); }, &width) ||
      !AskNumber(kSpriteHeightQuestion, kThirdParameter, height_fits)) {
    return outcome_;
  }
  return Outcome::kSend;
}

// The third parameter, the frequency, is filled before the second, which is the number of entries
// and known only once the list file has been read. From there on each end shows its own message or
// the new directory, hence kFinished.
DefineDialogs::Outcome DefineDialogs::Animation() {
  // Every bad or empty answer ends the dialog silently until the list file is read.
  if (!AskText({kAnimationKindQuestion, choice_field_})) return Outcome::kCancelled;
  const uint8_t kind = Uppercase(choice_field_.buffer[0]);
  if (kind != 'S' && kind != 'O') return Outcome::kCancelled;
  mailbox_.EditorRequest[kFirstParameter] = kind;
  if (!AskNumber(kAnimationFrequencyQuestion, kThirdParameter, [](uint16_t v) { return Within(v, 2, 255); })) {
    return Outcome::kCancelled;
  }
  if (!AskText({kAnimationListQuestion, list_file_field_})) return Outcome::kCancelled;
  if (!ReadAnimationList(files_, board_link::AsFileRecord(list_file_field_), list_)) {
    EndWith(kBadAnimationList);
    return Outcome::kFinished;
  }
  // The reader can return 256, its sign for a list that is too long. That must be caught here, as
  // the count is sent in one byte and 256 would go out as 0.
  if (list_.count == 0 || list_.count > kLargestAnimationList) {
    EndWith(kAnimationListCount);
    return Outcome::kFinished;
  }
  mailbox_.EditorRequest[kSecondParameter] = static_cast<uint8_t>(list_.count);
  // Shown before the first exchange, because a full list takes 257 of them: the Define, the name
  // and 255 entries.
  prompt_.ShowPrompt(kUpdatingAnimation);
  if (!DefineTaken()) return Outcome::kFinished;
  // A Define the editor took is not undone, nor are the entries sent before a failure.
  if (SendAnimationList()) {
    ShowNewDirectory();
  } else {
    EndWith(kCantTalkToBoard);
  }
  return Outcome::kFinished;
}

// Names the animation first, then sends its entries one request at a time in list order; the entry
// requests carry only a position and the entry's name. It reuses the request block that held the
// definition, so the Define must have been sent before. The first failure ends it.
bool DefineDialogs::SendAnimationList() {
  MailboxBlock& request = mailbox_.EditorRequest;
  // A failed exchange and a refusal by the editor both count as not done; the caller shows the
  // same message for either.
  const auto done = [this](EditorCommand code) {
    return mailbox_.EditorExchange(code) && mailbox_.EditorReply[kResultField] == 0;
  };
  // The name moves to the name field; offset 8 keeps its last character.
  std::copy_n(request.begin() + kDefineNameField, kNameLength, request.begin() + kNameField);
  if (!done(EditorCommand::kAnimationName)) return false;
  for (uint16_t position = 0; position < list_.count; ++position) {
    std::copy(list_.slots[position].begin(), list_.slots[position].end(), request.begin() + kNameField);
    // Positions run from 0 to at most 254, as Animation has limited the count to 255, so the byte
    // holds them whole.
    request[kPositionField] = static_cast<uint8_t>(position);
    if (!done(EditorCommand::kAnimationEntry)) return false;
  }
  return true;
}

}  // namespace graphics
