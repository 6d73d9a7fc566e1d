#include "platform/serial/board_screen.h"

#include "board/game_console/picture_file.h"

namespace platform {

BoardScreen::BoardScreen(SerialEndpoints& endpoints, WallClock& clock, const char* path)
    : endpoints_(endpoints), clock_(clock), path_(path) {}

BoardScreen::~BoardScreen() {
  if (hooked_) clock_.RemoveBeforeSleep(this);
}

const char* BoardScreen::Start() {
  board::Board* board = Watched();
  if (board == nullptr) return "no COM port has the built-in simulated board";
  // Before the program runs the console runs nothing: its picture is there at once.
  board->console().TakePicture(picture_);
  Write();
  if (failure_ != nullptr) return failure_;
  next_at_ = clock_.Now() + kEvery;
  hooked_ = clock_.AddBeforeSleep(&BoardScreen::OnBeforeSleep, this);
  return hooked_ ? nullptr : "no room for another wait hook";
}

void BoardScreen::OnBeforeSleep(void* context, Nanos now, Nanos) { static_cast<BoardScreen*>(context)->Look(now); }

// The board's console draws the frame asked for as the PC's bytes catch it
// up; one that runs nothing gives its picture at once.
void BoardScreen::Look(Nanos now) {
  board::Board* board = Watched();
  if (board == nullptr) return;
  if (waiting_ && board->console().TakePicture(picture_)) {
    waiting_ = false;
    Write();
  }
  if (now < next_at_) return;
  next_at_ = now + kEvery;
  board->console().WatchPicture();
  waiting_ = true;
}

board::Board* BoardScreen::Watched() {
  board::Board* busiest = nullptr;
  for (std::optional<BoardLine>& line : endpoints_.boards) {
    if (!line.has_value()) continue;
    board::Board& board = line->board();
    if (busiest == nullptr || board.counters().bytes_received > busiest->counters().bytes_received) {
      busiest = &board;
    }
  }
  return busiest;
}

void BoardScreen::Write() { failure_ = board::WritePictureFile(picture_, path_); }

}  // namespace platform
