// Times the board link's memory image transfers in wall time against a real
// serial device (quiv-board's pseudo-terminal, or a board on a cable): an
// upload of a file into program memory, then a download of program memory
// 0x0000-0x4FFF, with the time the line needs for their bytes beside them.
//
// Usage: quiv-transfer-driver DEVICE IMAGE_FILE DOWNLOAD_FILE
#include <cmath>
#include <cstdio>
#include <memory>

#include "bench/wall_time_driver.h"
#include "console/tick_timer.h"
#include "link/board_protocol.h"
#include "link/file_record.h"
#include "link/memory_image.h"
#include "link/serial_port.h"
#include "platform/pc/pc.h"

namespace {

const char* g_image = nullptr;
const char* g_download = nullptr;
int g_failures = 0;

double CpuSeconds() { return bench::CpuMs() / 1e3; }

void Report(const char* what, bool ok, double seconds, double cpu, double line_seconds) {
  std::printf("%-9s %s  %.2f s, the line needs %.2f s: ratio %.3f; CPU %.2f s (%.1f %% of one core)\n", what,
              ok ? "ok    " : "FAILED", seconds, line_seconds, seconds / line_seconds, cpu, 100.0 * cpu / seconds);
  if (!ok) ++g_failures;
}

void Transfers(platform::Pc& pc) {
  bench::BoardLinkOnCom1 link(pc);
  board_link::BoardProtocol protocol(link.serial);
  board_link::FileServices files(pc.dos);
  auto images = std::make_unique<board_link::MemoryImageFile>(files, protocol);
  constexpr double kByteSeconds = bench::kByteMs / 1e3;

  const board_link::BoardProtocol::Status status = protocol.PollStatus();
  std::printf("board status %s %02X\n", status.answered ? "answered" : "not answered", status.status);

  uint16_t image_handle = board_link::kNotOpen;
  const board_link::FileServices::Size size = files.FileSize({image_handle, g_image});
  // Each 512-byte block: a 6-byte header, the data and the checksum out, one byte back.
  const double data = size.ok ? static_cast<double>(size.size - board_link::kRecordHeaderSize) : 0;
  const double blocks = std::ceil(data / 512);
  double start = static_cast<double>(pc.machine.Now()) / 1e9;
  double cpu = CpuSeconds();
  bool ok = images->UploadProgramImage({image_handle, g_image});
  Report("upload", ok, static_cast<double>(pc.machine.Now()) / 1e9 - start, CpuSeconds() - cpu,
         (data + blocks * 8) * kByteSeconds);

  uint16_t download_handle = board_link::kNotOpen;
  start = static_cast<double>(pc.machine.Now()) / 1e9;
  cpu = CpuSeconds();
  ok = images->DownloadProgramImage({download_handle, g_download});
  // Out: the 6-byte read command; back: 0x5000 bytes and the checksum.
  Report("download", ok, static_cast<double>(pc.machine.Now()) / 1e9 - start, CpuSeconds() - cpu,
         (6 + 0x5000 + 1) * kByteSeconds);

  pc.dos.Terminate(static_cast<uint8_t>(g_failures));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: quiv-transfer-driver DEVICE IMAGE_FILE DOWNLOAD_FILE\n");
    return 2;
  }
  g_image = argv[2];
  g_download = argv[3];
  return bench::RunOnDevice(argv[1], &Transfers);
}
