// A counting allocator for a bench build of quiv (never quiv itself): every
// malloc, calloc, realloc and aligned allocation of the process is counted,
// quiv's own, the C++ library's and the terminal library's alike, and at exit
// the count since start-up is written where QUIV_ALLOC_REPORT names.
//
// What is counted runs from QUIV_ALLOC_AFTER_MS milliseconds after the process
// began (default 3000: the banner's pause, the screen taken, the first polls)
// to QUIV_ALLOC_UNTIL_MS (default: the end), so that the way out can be left
// out. The report names the callers of the first allocations counted.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);
}

namespace {

constexpr int kCallersKept = 16;

long long MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1'000'000;
}

struct Counts {
  long long start_ms = MonotonicMs();
  long long after_ms = -1;  // read at the first allocation
  long long until_ms = -1;
  unsigned long total = 0;
  unsigned long after_start_up = 0;
  void* callers[kCallersKept] = {};
  bool reporting = false;
};

Counts& TheCounts() {
  static Counts counts;
  return counts;
}

void Count(void* caller) {
  Counts& counts = TheCounts();
  if (counts.reporting) return;
  ++counts.total;
  if (counts.after_ms < 0) {
    const char* after = std::getenv("QUIV_ALLOC_AFTER_MS");
    const char* until = std::getenv("QUIV_ALLOC_UNTIL_MS");
    counts.after_ms = after != nullptr ? std::atoll(after) : 3000;
    counts.until_ms = until != nullptr ? std::atoll(until) : 0;
  }
  const long long since_start = MonotonicMs() - counts.start_ms;
  if (since_start < counts.after_ms || (counts.until_ms > 0 && since_start >= counts.until_ms)) return;
  if (counts.after_start_up < kCallersKept) counts.callers[counts.after_start_up] = caller;
  ++counts.after_start_up;
}

__attribute__((destructor)) void Report() {
  Counts& counts = TheCounts();
  counts.reporting = true;
  const char* path = std::getenv("QUIV_ALLOC_REPORT");
  if (path == nullptr) return;
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  char line[512];
  int length = std::snprintf(line, sizeof line, "%lu allocations counted, %lu in all\n",
                             counts.after_start_up, counts.total);
  if (write(fd, line, static_cast<std::size_t>(length)) < 0) return;
  for (unsigned long i = 0; i < counts.after_start_up && i < kCallersKept; ++i) {
    Dl_info info{};
    const bool known = dladdr(counts.callers[i], &info) != 0 && info.dli_fname != nullptr;
    length = std::snprintf(line, sizeof line, "  from %s+%#lx (%s)\n", known ? info.dli_fname : "?",
                           known ? static_cast<unsigned long>(static_cast<char*>(counts.callers[i]) -
                                                              static_cast<char*>(info.dli_fbase))
                                 : 0UL,
                           known && info.dli_sname != nullptr ? info.dli_sname : "?");
    if (write(fd, line, static_cast<std::size_t>(length)) < 0) return;
  }
  close(fd);
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  Count(__builtin_return_address(0));
  return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  Count(__builtin_return_address(0));
  return __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size) {
  Count(__builtin_return_address(0));
  return __libc_realloc(pointer, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
  Count(__builtin_return_address(0));
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
  Count(__builtin_return_address(0));
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** pointer, std::size_t alignment, std::size_t size) {
  Count(__builtin_return_address(0));
  *pointer = __libc_memalign(alignment, size);
  return *pointer != nullptr ? 0 : 12;  // ENOMEM
}

void free(void* pointer) { __libc_free(pointer); }

}  // extern "C"
