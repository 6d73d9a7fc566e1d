// ld65's debug information (--dbgfile), version 2: one record a line, a
// keyword and its "key=value" fields. What the debugger takes from it:
//
//   file   id, name                the source files
//   seg    id, start               where each segment was linked
//   span   id, seg, start, size    bytes of a segment
//   line   file, line, span, type  the source line that made those spans
//                                  (type 2: a macro's expansion, shown only
//                                  where nothing else is)
//   sym    name, val, type         labels (type lab) and assigned values
//                                  (equ); imports have no value and are left out
//   scope  id, name, parent        a symbol inside one is also found by its
//                                  whole name, "main::loop"
//
// Lines refer to spans, spans to segments, which may come in any order: the
// references are resolved when the file has ended. Everything else (info,
// mod, lib, type, csym) is skipped, and so is any record of a later kind.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "debugger/symbols/symbol_table.h"

namespace debugger {

struct Record;

class DebugInfoReader {
 public:
  static constexpr uint32_t kMaxFileIds = SymbolTable::kMaxSourceFiles;
  static constexpr uint32_t kMaxSegments = 1024;
  static constexpr uint32_t kMaxSpans = 65536;
  static constexpr uint32_t kMaxLineSpans = 65536;
  static constexpr uint32_t kMaxScopes = 8192;
  static constexpr uint32_t kScopeNamePool = 128 * 1024;
  // Deeper nesting is found by the name alone.
  static constexpr int kMaxScopeDepth = 16;

  explicit DebugInfoReader(SymbolTable& table) : table_(table) {}
  DebugInfoReader(const DebugInfoReader&) = delete;
  DebugInfoReader& operator=(const DebugInfoReader&) = delete;

  void Start();
  // False when the line is no record, a record lacks what it needs, or a table is full.
  bool TakeLine(std::string_view line, uint32_t line_number);
  // Resolves the lines' spans into source ranges; false with the number of
  // the line whose reference leads nowhere.
  struct Finished {
    bool ok;
    uint32_t line_number;
  };
  Finished Finish();

 private:
  struct Segment {
    bool defined;
    uint32_t start;
  };
  struct Span {
    bool defined;
    uint16_t segment;
    uint32_t start;
    uint32_t size;
  };
  struct LineSpan {
    uint32_t span;
    uint16_t file_id;
    bool weak;
    uint32_t line;
    uint32_t line_number;  // of the line record, for a reference that leads nowhere
  };
  struct FileId {
    bool defined;
    uint16_t index;  // in the symbol table
  };
  struct Scope {
    bool defined;
    uint32_t parent;  // kNoParent for the file's own
    uint32_t name;    // in scope_names_
    uint16_t length;
  };
  static constexpr uint32_t kNoParent = 0xFFFFFFFF;

  bool TakeVersion(const Record& record);
  bool TakeFile(const Record& record);
  bool TakeSegment(const Record& record);
  bool TakeSpan(const Record& record);
  bool TakeLineRecord(const Record& record, uint32_t line_number);
  bool TakeSymbol(const Record& record);
  bool TakeScope(const Record& record);
  // "outer::inner::name" for a symbol of scope `scope`; false when no scope
  // encloses it or the whole name would not fit.
  bool QualifiedName(uint32_t scope, std::string_view name, std::array<char, SymbolTable::kMaxNameLength>& out,
                     std::size_t& length) const;

  SymbolTable& table_;
  bool version_seen_ = false;
  std::array<FileId, kMaxFileIds> files_{};
  std::array<Segment, kMaxSegments> segments_{};
  std::array<Span, kMaxSpans> spans_{};
  std::array<LineSpan, kMaxLineSpans> line_spans_{};
  uint32_t line_span_count_ = 0;
  std::array<Scope, kMaxScopes> scopes_{};
  std::array<char, kScopeNamePool> scope_names_{};
  uint32_t scope_names_used_ = 0;
  uint32_t scopes_used_ = 0;
  // How far into each table the file reached: what the next Start clears.
  uint32_t files_used_ = 0;
  uint32_t segments_used_ = 0;
  uint32_t spans_used_ = 0;
};

}  // namespace debugger
