#include "runtime/interrupted_calls.h"

#include <poll.h>
#include <signal.h>
#include <time.h>

#include "runtime/signal_traps.h"

namespace {

// Waits in ppoll on `fds` (none for a pause) for at most `timeout` (null: no
// limit), with SIGINT and SIGQUIT blocked from the last check until the
// wait lets them in.
void WaitLettingInterruptsIn(pollfd* fds, nfds_t count,
                             const timespec* timeout) {
  sigset_t interrupts, unblocked;
  sigemptyset(&interrupts);
  sigaddset(&interrupts, SIGINT);
  sigaddset(&interrupts, SIGQUIT);
  sigprocmask(SIG_BLOCK, &interrupts, &unblocked);
  // Restores the mask before anything is raised, so that no error leaves
  // the interrupts blocked.
  auto unblock_and_check = [&unblocked] {
    sigprocmask(SIG_SETMASK, &unblocked, nullptr);
    CheckPendingSignal();
  };
  if (SignalPending()) unblock_and_check();
  ppoll(fds, count, timeout, &unblocked);
  unblock_and_check();
}

}  // namespace

void WaitUntilReady(int fd, short events) {
  pollfd ready = {fd, events, 0};
  WaitLettingInterruptsIn(&ready, 1, nullptr);
}

void PauseBeforeRetrying() {
  static constexpr timespec kPause = {0, kRetryPauseMs * 1000000L};
  WaitLettingInterruptsIn(nullptr, 0, &kPause);
}
