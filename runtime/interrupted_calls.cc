#include "runtime/interrupted_calls.h"

#include <poll.h>
#include <signal.h>

#include "runtime/signal_traps.h"

void WaitUntilReady(int fd, short events) {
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
  pollfd ready = {fd, events, 0};
  ppoll(&ready, 1, nullptr, &unblocked);
  unblock_and_check();
}
