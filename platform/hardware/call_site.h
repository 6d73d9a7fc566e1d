// Where in the program a platform call was made, so that a stuck busy wait can
// be named. One pointer where <source_location> is there, so that every port
// access passes it in a register; the compilers' builtins serve elsewhere.
#pragma once

#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace platform {

#if defined(__cpp_lib_source_location)
struct CallSite {
  std::source_location location;

  static constexpr CallSite current(std::source_location location = std::source_location::current()) {
    return CallSite{location};
  }
  const char* file_name() const { return location.file_name(); }
  unsigned line() const { return location.line(); }
  const char* function_name() const { return location.function_name(); }
};
#else
struct CallSite {
  const char* file = "";
  unsigned line_number = 0;
  const char* function = "";

  static constexpr CallSite current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                    const char* function = __builtin_FUNCTION()) {
    return CallSite{file, line, function};
  }
  const char* file_name() const { return file; }
  unsigned line() const { return line_number; }
  const char* function_name() const { return function; }
};
#endif

}  // namespace platform
