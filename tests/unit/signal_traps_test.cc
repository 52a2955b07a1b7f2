#include "runtime/signal_traps.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "runtime/errors.h"

namespace {

// Signals from outside, sent by the process to itself with the traps in
// force. Each case runs in a child of its own: once an error from a signal
// has been raised, signals stay closed for the rest of the process.

// Exit statuses of the children.
constexpr int kAsExpected = 0;
constexpr int kNothingRaised = 2;
constexpr int kOtherError = 3;

TEST(SignalTrapsDeathTest, InterruptIsRaisedAtTheNextCheck) {
  struct Case {
    int signal;
    const char* class_name;
  };
  for (const Case& c : {Case{SIGINT, "EControlC"}, Case{SIGQUIT, "EQuit"},
                        Case{SIGFPE, "EInvalidOp"}}) {
    SCOPED_TRACE(c.class_name);
    EXPECT_EXIT(
        {
          TrapSignals();
          raise(c.signal);  // recorded only: nothing is raised in the trap
          try {
            CheckPendingSignal();
          } catch (const EExternal& error) {
            _exit(std::string(error.ClassName()) == c.class_name &&
                          error.SignalNumber() == c.signal
                      ? kAsExpected
                      : kOtherError);
          }
          _exit(kNothingRaised);
        },
        testing::ExitedWithCode(kAsExpected), "");
  }
}

TEST(SignalTrapsDeathTest, SignalsAreDroppedOnceAnErrorIsOnItsWay) {
  // After an error from a signal.
  EXPECT_EXIT(
      {
        TrapSignals();
        raise(SIGINT);
        try {
          CheckPendingSignal();
        } catch (const EControlC&) {
        }
        raise(SIGQUIT);
        CheckPendingSignal();
        _exit(kAsExpected);
      },
      testing::ExitedWithCode(kAsExpected), "");
  // From the start of a report on, pending or not, up to the interrupts the
  // report lets pass.
  EXPECT_EXIT(
      {
        TrapSignals();
        raise(SIGINT);
        DropPendingSignals(1);
        raise(SIGQUIT);
        CheckPendingSignal();
        _exit(kAsExpected);
      },
      testing::ExitedWithCode(kAsExpected), "");
}

// The interrupt after those a report lets pass ends the process at once,
// with status 1; other signals from outside are still dropped.
TEST(SignalTrapsDeathTest, InterruptBeyondThoseAReportLetsPassEndsTheProcess) {
  for (const int tolerated : {0, 1, 2}) {
    SCOPED_TRACE(tolerated);
    EXPECT_EXIT(
        {
          TrapSignals();
          DropPendingSignals(tolerated);
          for (int i = 0; i < tolerated; ++i) {
            raise(i % 2 == 0 ? SIGINT : SIGQUIT);
            kill(getpid(), SIGSEGV);
          }
          raise(SIGQUIT);
          _exit(kAsExpected);
        },
        testing::ExitedWithCode(1), "");
  }
}

TEST(SignalTrapsDeathTest, RestoreGivesBackTheDispositionsFound) {
  EXPECT_EXIT(
      {
        signal(SIGINT, SIG_IGN);
        TrapSignals();
        struct sigaction interrupt;
        struct sigaction quit;
        sigaction(SIGINT, nullptr, &interrupt);
        const bool trapped = (interrupt.sa_flags & SA_SIGINFO) != 0;
        RestoreSignals();
        sigaction(SIGINT, nullptr, &interrupt);
        sigaction(SIGQUIT, nullptr, &quit);
        _exit(trapped && interrupt.sa_handler == SIG_IGN &&
                      quit.sa_handler == SIG_DFL
                  ? kAsExpected
                  : kOtherError);
      },
      testing::ExitedWithCode(kAsExpected), "");
}

}  // namespace
