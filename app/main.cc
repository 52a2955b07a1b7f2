// Process entry: the start-up order, then the run inside the outermost
// guard.
#include <clocale>
#include <string>

#include "app/Calc_Matrix.h"
#include "app/text_rules.h"
#include "runtime/error_kinds.h"
#include "runtime/errors.h"
#include "runtime/failure_report.h"
#include "runtime/process_end.h"
#include "runtime/fpu_mode.h"
#include "runtime/locale_text.h"
#include "runtime/signal_traps.h"

int main(int argc, char** argv) {
  setlocale(LC_ALL, "");
  SetFpuMode();
  InstallErrorMapping();
  AddShutdownStep(RemoveErrorMapping);
  try {
    AddShutdownStep(RestoreSignals);
    TrapSignals();
    AdoptLocaleForReports();
    ChooseDecimalSeparator();
    Calc(argc > 1 ? argv[1] : "");
    // An interrupt that came after the run's last check is still its error.
    CheckPendingSignal();
  } catch (const Exception& error) {
    ReportUncaughtError(error);
  }
  EndProcess(0);
}
