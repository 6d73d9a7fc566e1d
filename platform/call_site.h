// Where in the program a platform call was made, so that a stuck busy wait can
// be named. The compilers' builtins serve where <source_location> is missing.
#pragma once

namespace platform {

struct CallSite {
  const char* file = "";
  unsigned line = 0;
  const char* function = "";

  static constexpr CallSite current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                    const char* function = __builtin_FUNCTION()) {
    return CallSite{file, line, function};
  }
  const char* file_name() const { return file; }
  const char* function_name() const { return function; }
};

}  // namespace platform
