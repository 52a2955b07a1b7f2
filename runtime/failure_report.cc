#include "runtime/failure_report.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "runtime/locale_text.h"
#include "runtime/message_format.h"
#include "runtime/process_end.h"
#include "runtime/signal_traps.h"

namespace {

constexpr size_t kReportLimit = 1023;
constexpr char16_t kReportTemplate[] =
    u"%sがモジュール %s の %p で発生しました。\n%s%s\n";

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
  // was on its way, or that comes from now on, is dropped. The report is
  // written whole against one interruption; the second ends the process,
  // counting the one the error came from or that landed on its way.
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
