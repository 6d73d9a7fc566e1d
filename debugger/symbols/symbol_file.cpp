/*
 * Feeds a file to one of two line readers and turns the outcome into a commit or a rollback of the
 * table. Start marks the table, the first line that is not blank picks the reader for the whole
 * file, and Finish or Failed must end each load that Start began. LoadText cuts its lines from
 * memory; LoadFile gathers them in line_, since a line may run over from one chunk to the next.
 */
#include "debugger/symbols/symbol_file.h"

#include "debugger/symbols/label_file.h"

namespace debugger {

void SymbolFileLoader::Start() {
  table_.Begin();
  format_ = Format::kNotYetKnown;
  line_number_ = 0;
}

bool SymbolFileLoader::TakeLine(std::string_view line) {
  ++line_number_;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (format_ == Format::kNotYetKnown) {
    // Blank lines before the first record decide nothing, yet they are counted above, so reported
    // numbers match the file.
    if (line.find_first_not_of(" \t") == std::string_view::npos) return true;
    format_ = line.starts_with("version") ? Format::kDebugInfo : Format::kLabels;
    if (format_ == Format::kDebugInfo) debug_info_.Start();
  }
  if (format_ == Format::kLabels) return TakeLabelLine(table_, line);
  return debug_info_.TakeLine(line, line_number_);
}

SymbolLoad SymbolFileLoader::Failed() {
  table_.Abandon();
  return {SymbolLoad::Result::kBadLine, line_number_};
}

SymbolLoad SymbolFileLoader::Finish() {
  if (format_ == Format::kDebugInfo) {
    const DebugInfoReader::Finished finished = debug_info_.Finish();
    if (!finished.ok) {
      // The reader names the line at fault itself: by now line_number_ stands at the last line
      // read.
      line_number_ = finished.line_number;
      return Failed();
    }
  }
  table_.Commit();
  return {SymbolLoad::Result::kLoaded};
}

SymbolLoad SymbolFileLoader::LoadText(std::string_view text) {
  Start();
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (line.size() > kMaxLineLength || !TakeLine(line)) {
      // TakeLine counts the lines it is given; one too long never reaches it and is counted here.
      if (line.size() > kMaxLineLength) ++line_number_;
      return Failed();
    }
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return Finish();
}

SymbolLoad SymbolFileLoader::LoadFile(board_link::FileServices& files, const char* path) {
  uint16_t handle = board_link::kNotOpen;
  const board_link::FileRecord record{handle, path};
  if (!files.Open(record)) return {SymbolLoad::Result::kCannotOpen};
  Start();
  uint32_t length = 0;  // of the line so far
  uint32_t total = 0;
  bool ok = true;
  for (;;) {
    const board_link::FileServices::Transferred read =
        files.Read(record, chunk_.data(), static_cast<uint16_t>(chunk_.size()));
    if (!read.ok || total + read.count > kMaxFileSize) {
      ++line_number_;
      ok = false;
      break;
    }
    total += read.count;
    for (uint16_t i = 0; ok && i < read.count; ++i) {
      const char c = static_cast<char>(chunk_[i]);
      if (c == '\n') {
        ok = TakeLine({line_.data(), length});
        length = 0;
      } else if (length == kMaxLineLength) {
        ++line_number_;
        ok = false;
      } else {
        line_[length++] = c;
      }
    }
    if (!ok || read.count == 0) break;
  }
  files.Close(record);
  if (!ok) return Failed();
  // The last line may lack its LF and is then still waiting in line_.
  if (length != 0 && !TakeLine({line_.data(), length})) return Failed();
  return Finish();
}

}  // namespace debugger
