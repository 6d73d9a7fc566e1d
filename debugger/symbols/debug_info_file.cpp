/*
 * Turns debug information fed line by line into the symbol table's files, symbols and source
 * ranges: Start for each file, TakeLine for its lines in order, then Finish. Files and symbols
 * enter the table as their records arrive, while segments, spans and line records are held back
 * until Finish joins line to span to segment. Symbols get their qualified names from the scopes
 * read before them. A false result does not take back what was already added to the table.
 */
#include "debugger/symbols/debug_info_file.h"

#include <algorithm>

#include "debugger/symbols/record_fields.h"

namespace debugger {
namespace {

constexpr uint32_t kSupportedMajor = 2;
constexpr uint32_t kMacroLine = 2;

}  // namespace

void DebugInfoReader::Start() {
  version_seen_ = false;
  // Only what the last file used: a megabyte of spans cleared for a file of ten would be most of its cost.
  std::fill_n(files_.begin(), files_used_, FileId{});
  std::fill_n(segments_.begin(), segments_used_, Segment{});
  std::fill_n(spans_.begin(), spans_used_, Span{});
  std::fill_n(scopes_.begin(), scopes_used_, Scope{});
  // The counts drop to zero only after the fills above have used them. The line spans and scope
  // names are not wiped, as nothing beyond their own counts is read.
  files_used_ = segments_used_ = spans_used_ = scopes_used_ = 0;
  scope_names_used_ = 0;
  line_span_count_ = 0;
}

bool DebugInfoReader::TakeLine(std::string_view line, uint32_t line_number) {
  if (line.find_first_not_of(" \t") == std::string_view::npos) return true;
  Record record;
  if (!ParseRecord(line, record)) return false;
  // The version comes first: anything else may mean something else.
  if (!version_seen_) return TakeVersion(record);
  using Take = bool (DebugInfoReader::*)(const Record&);
  struct Kind {
    std::string_view keyword;
    Take take;
  };
  static constexpr Kind kKinds[] = {
      {"file", &DebugInfoReader::TakeFile},   {"seg", &DebugInfoReader::TakeSegment},
      {"span", &DebugInfoReader::TakeSpan},   {"sym", &DebugInfoReader::TakeSymbol},
      {"scope", &DebugInfoReader::TakeScope},
  };
  // Kept out of the table below because its handler also takes the line number, which Finish
  // reports if a reference fails.
  if (record.keyword == "line") return TakeLineRecord(record, line_number);
  for (const Kind& kind : kKinds) {
    if (kind.keyword == record.keyword) return (this->*kind.take)(record);
  }
  // info, mod, lib, type, csym and what later versions add.
  return true;
}

bool DebugInfoReader::TakeVersion(const Record& record) {
  // A missing major number compares unequal to 2 and is refused too. Once one version is accepted,
  // later version records are skipped like any unknown keyword.
  if (record.keyword != "version" || record.Number("major") != kSupportedMajor) return false;
  version_seen_ = true;
  return true;
}

bool DebugInfoReader::TakeFile(const Record& record) {
  const std::optional<uint32_t> id = record.Number("id");
  const std::optional<std::string_view> name = record.Text("name");
  // A repeated id is refused, and all checks come before AddSourceFile so that a rejected record
  // adds no file.
  if (!id || !name || *id >= kMaxFileIds || files_[*id].defined) return false;
  const std::optional<uint16_t> index = table_.AddSourceFile(*name);
  if (!index) return false;
  files_[*id] = {true, *index};
  // Ids may leave gaps or come out of order: id 7 alone makes this 8, so the next Start clears
  // entries 0 to 7.
  files_used_ = std::max(files_used_, *id + 1);
  return true;
}

bool DebugInfoReader::TakeSegment(const Record& record) {
  const std::optional<uint32_t> id = record.Number("id");
  const std::optional<uint32_t> start = record.Number("start");
  if (!id || !start || *id >= kMaxSegments || segments_[*id].defined) return false;
  segments_[*id] = {true, *start};
  segments_used_ = std::max(segments_used_, *id + 1);
  return true;
}

bool DebugInfoReader::TakeSpan(const Record& record) {
  const std::optional<uint32_t> id = record.Number("id");
  const std::optional<uint32_t> segment = record.Number("seg");
  const std::optional<uint32_t> start = record.Number("start");
  const std::optional<uint32_t> size = record.Number("size");
  // The segment's number is only checked for range, since its own record may still follow; Finish
  // checks that it was defined.
  if (!id || !segment || !start || !size || *id >= kMaxSpans || *segment >= kMaxSegments ||
      spans_[*id].defined) {
    return false;
  }
  spans_[*id] = {true, static_cast<uint16_t>(*segment), *start, *size};
  spans_used_ = std::max(spans_used_, *id + 1);
  return true;
}

bool DebugInfoReader::TakeLineRecord(const Record& record, uint32_t line_number) {
  const std::optional<uint32_t> file = record.Number("file");
  const std::optional<uint32_t> line = record.Number("line");
  if (!file || !line || *file >= kMaxFileIds) return false;
  // An absent type counts as 0, but one that is present and not a number fails the record.
  const std::optional<uint32_t> type = record.Has("type") ? record.Number("type") : 0;
  if (!type) return false;
  const std::optional<std::string_view> spans = record.Text("span");
  // A line that made no bytes (a label alone, a directive) names no address.
  if (!spans) return true;
  ListCursor list{*spans};
  while (const std::optional<uint32_t> span = list.Next()) {
    // A record with several spans takes one entry for each, so this limit counts spans and not
    // line records.
    if (line_span_count_ == kMaxLineSpans) return false;
    line_spans_[line_span_count_++] = {*span, static_cast<uint16_t>(*file), *type == kMacroLine, *line,
                                       line_number};
  }
  return !list.failed;
}

bool DebugInfoReader::TakeScope(const Record& record) {
  const std::optional<uint32_t> id = record.Number("id");
  const std::optional<std::string_view> name = record.Text("name");
  if (!id || !name || *id >= kMaxScopes || scopes_[*id].defined) return false;
  const std::optional<uint32_t> parent = record.Has("parent") ? record.Number("parent") : kNoParent;
  if (!parent) return false;
  // A name too long to be part of a whole name leaves the scope's symbols to their own names.
  const std::size_t length = name->size() <= SymbolTable::kMaxNameLength ? name->size() : 0;
  // Subtracting from the pool size cannot wrap, because the used count never passes it.
  if (kScopeNamePool - scope_names_used_ < length) return false;
  std::copy_n(name->begin(), length, scope_names_.begin() + scope_names_used_);
  scopes_[*id] = {true, *parent, scope_names_used_, static_cast<uint16_t>(length)};
  scope_names_used_ += static_cast<uint32_t>(length);
  scopes_used_ = std::max(scopes_used_, *id + 1);
  return true;
}

// Collects the scopes from the innermost outwards, then writes them in reverse: a symbol "x" in
// "loop" inside "main" gives the chain loop, main and the name "main::loop::x". On failure `out`
// may hold part of a name, which the caller must ignore.
bool DebugInfoReader::QualifiedName(uint32_t scope, std::string_view name,
                                    std::array<char, SymbolTable::kMaxNameLength>& out, std::size_t& length) const {
  std::array<uint32_t, kMaxScopeDepth> chain{};
  int depth = 0;
  // The walk ends at kNoParent, which is above kMaxScopes, at an undefined scope, or at one stored
  // without a name. The depth limit also stops parents that form a circle.
  for (uint32_t at = scope; at < kMaxScopes && scopes_[at].defined && scopes_[at].length != 0; at = scopes_[at].parent) {
    if (depth == kMaxScopeDepth) return false;
    chain[depth++] = at;
  }
  if (depth == 0) return false;
  length = 0;
  const auto append = [&](std::string_view part) {
    if (out.size() - length < part.size()) return false;
    std::copy(part.begin(), part.end(), out.begin() + static_cast<std::ptrdiff_t>(length));
    length += part.size();
    return true;
  };
  for (int i = depth - 1; i >= 0; --i) {
    const Scope& s = scopes_[chain[i]];
    if (!append({&scope_names_[s.name], s.length}) || !append("::")) return false;
  }
  return append(name);
}

bool DebugInfoReader::TakeSymbol(const Record& record) {
  const std::optional<std::string_view> name = record.Text("name");
  const std::optional<std::string_view> type = record.Text("type");
  if (!name || !type) return false;
  // An import has its value where it is defined; a value beyond 16 bits is no address.
  if (!record.Has("val")) return true;
  const std::optional<uint32_t> value = record.Number("val");
  if (!value) return false;
  if (*value > 0xFFFF) return true;
  const auto address = static_cast<uint16_t>(*value);
  std::array<char, SymbolTable::kMaxNameLength> whole{};
  std::size_t whole_length = 0;
  const std::optional<uint32_t> scope = record.Number("scope");
  // Failure here is no error: the symbol is then stored under its own name alone.
  const bool scoped = scope && QualifiedName(*scope, *name, whole, whole_length);
  // A label "loop" in scope "main" is added twice, as kScopeLabel "loop" and as kQualified
  // "main::loop". The "__" prefix overrides the kind of the first entry, whatever its type or
  // scope.
  SymbolKind kind = *type != "lab" ? SymbolKind::kValue : scoped ? SymbolKind::kScopeLabel : SymbolKind::kLabel;
  if (name->starts_with("__")) kind = SymbolKind::kLinker;
  if (!table_.AddSymbol(*name, address, kind)) return false;
  return !scoped || table_.AddSymbol({whole.data(), whole_length}, address, SymbolKind::kQualified);
}

DebugInfoReader::Finished DebugInfoReader::Finish() {
  for (uint32_t i = 0; i < line_span_count_; ++i) {
    const LineSpan& line_span = line_spans_[i];
    const Finished nowhere{false, line_span.line_number};
    // The file id was checked for range when the record was read, but the span id was not, so it
    // must be checked before it indexes the array.
    if (line_span.span >= kMaxSpans || !files_[line_span.file_id].defined) return nowhere;
    const Span& span = spans_[line_span.span];
    if (!span.defined || !segments_[span.segment].defined) return nowhere;
    // Added in 64 bits because two 32-bit starts could wrap to a small address and pass the check
    // below. A segment at 0x8000 and a span at 5 give 0x8005.
    const uint64_t address = uint64_t{segments_[span.segment].start} + span.start;
    // Bytes outside the 6502's addresses, or none at all, have nothing to show.
    if (address > 0xFFFF || span.size == 0) continue;
    if (!table_.AddSourceRange(static_cast<uint16_t>(address), span.size, files_[line_span.file_id].index,
                               line_span.line, line_span.weak)) {
      return nowhere;
    }
  }
  if (!version_seen_) return {false, 1};
  return {true, 0};
}

}  // namespace debugger
