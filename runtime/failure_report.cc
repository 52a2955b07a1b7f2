#include "runtime/failure_report.h"

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runtime/locale_text.h"
#include "runtime/message_format.h"
#include "runtime/signal_traps.h"

namespace {

constexpr size_t kReportLimit = 1023;
constexpr char16_t kReportTemplate[] =
    u"%sがモジュール %s の %p で発生しました。\n%s%s\n";

constexpr int kMaxShutdownSteps = 8;
void (*g_shutdown_steps[kMaxShutdownSteps])();
int g_shutdown_step_count = 0;

// The last component of the file the dynamic loader names for the module
// holding `address`; for the program itself that is its argument 0.
std::string_view ModuleName(uintptr_t address) {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(address), &info) == 0 ||
      info.dli_fname == nullptr || info.dli_fname[0] == '\0')
    return "<unknown>";
  const char* slash = strrchr(info.dli_fname, '/');
  return slash != nullptr ? slash + 1 : info.dli_fname;
}

void WriteAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t written = write(fd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    count -= written;
  }
}

}  // namespace

std::string FormatFailureReport(const Exception& error) {
  const std::string& message = error.Message();
  std::string_view closing_mark =
      !message.empty() && message.back() != '.' ? "." : "";
  std::string report = FormatMessage(
      LocaleText(kReportTemplate),
      {error.ClassName(), ModuleName(error.Address()),
       reinterpret_cast<const void*>(error.Address()), message, closing_mark});
  if (report.size() > kReportLimit) report.resize(kReportLimit);
  return report;
}

void ReportUncaughtError(const Exception& error) {
  // The process is ending with this error: an interrupt that came while it
  // was on its way, or that comes from now on, is dropped.
  DropPendingSignals();
  std::string report;
  try {
    report = FormatFailureReport(error);
  } catch (...) {
    // The report itself could not be made (no memory, or no converter for
    // the locale): the last-resort line still says where the error arose.
    WriteRuntimeErrorLine(217, reinterpret_cast<const void*>(error.Address()));
  }
  // Written until every byte is out: a write cut short by a signal (which
  // is dropped) or taking part of the report goes on with the rest. A
  // failing write ends the attempt; there is nowhere left to report.
  WriteAll(STDERR_FILENO, report.data(), report.size());
  EndProcess(1, error.SignalNumber());
}

void AddShutdownStep(void (*step)()) {
  if (g_shutdown_step_count < kMaxShutdownSteps)
    g_shutdown_steps[g_shutdown_step_count++] = step;
}

void EndProcess(int status, int signal_number) {
  while (g_shutdown_step_count > 0) g_shutdown_steps[--g_shutdown_step_count]();
  if (signal_number != 0) kill(getpid(), signal_number);
  // Reached when the signal is ignored, as it was when the program started.
  std::exit(status);
}

void WriteRuntimeErrorLine(int number, const void* address) {
  // Bytes 14-18 hold the number right-aligned with its last digit in byte
  // 17; bytes 22-29 the address.
  static char line[] = "Runtime error     at 00000000";
  for (int i = 13; i < 17; ++i) line[i] = ' ';
  int position = 16;
  unsigned value = number < 0 ? 0u : static_cast<unsigned>(number);
  do {
    line[position--] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && position >= 13);
  uintptr_t bits = reinterpret_cast<uintptr_t>(address);
  for (int i = 28; i >= 21; --i) {
    line[i] = "0123456789ABCDEF"[bits & 0xF];
    bits >>= 4;
  }
  WriteAll(STDERR_FILENO, line, 29);
  WriteAll(STDERR_FILENO, "\n", 1);
  EndProcess(number);
}
