/*
 * Brings the runtime into force step by step, runs the body under a guard that hands escaping
 * errors to the report, and ends the process.
 */
#include "runtime/process_start.h"

#include <clocale>

#include "runtime/error_kinds.h"
#include "runtime/errors.h"
#include "runtime/failure_report.h"
#include "runtime/fpu_mode.h"
#include "runtime/locale_text.h"
#include "runtime/process_end.h"
#include "runtime/signal_traps.h"

void PrepareProcess() {
  setlocale(LC_ALL, "");
  SetFpuMode();
  InstallErrorMapping();
  AddShutdownStep(RemoveErrorMapping);
}

void RunProgram(int argc, char** argv, void (*body)(int argc, char** argv)) {
  PrepareProcess();
  try {
    // Registered before the traps go in, so that a TrapSignals failing halfway has its undo step;
    // RestoreSignals skips entries not installed.
    AddShutdownStep(RestoreSignals);
    TrapSignals();
    AdoptLocaleForReports();
    body(argc, argv);
    // An interrupt that came after the body's last check is still its error.
    CheckPendingSignal();
  } catch (const Exception& error) {
    ReportUncaughtError(error);
  }
  EndProcess(0);
}
