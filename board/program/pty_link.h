// A symbolic link to the pseudo-terminal quiv-board serves on, at a path its
// user chooses (--link=PATH). Each start of quiv-board gets a new pty; the link
// is replaced in one step, so quiv on --com1=PATH finds the board again by
// itself. The link goes when quiv-board ends, so that it never points at a pty
// that a later program (a terminal window) has been given.
#pragma once

#include <array>
#include <string_view>

namespace board {

class PtyLink {
 public:
  PtyLink() = default;
  ~PtyLink();
  PtyLink(const PtyLink&) = delete;
  PtyLink& operator=(const PtyLink&) = delete;

  // Points `path` at `target`, replacing an earlier link there but nothing
  // else (a user's file, a directory). Empty on success, else why not.
  std::string_view Make(std::string_view path, std::string_view target);
  // Removes the link if it still points at the target: a later start may
  // have replaced it. Safe in a signal handler.
  void RemoveIfStillOurs() const;

 private:
  std::array<char, 4096> path_{};
  std::array<char, 4096> target_{};
  bool made_ = false;
};

}  // namespace board
