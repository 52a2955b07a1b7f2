#include "runtime/signal_traps.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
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
  // From the start of a report on, pending or not.
  EXPECT_EXIT(
      {
        TrapSignals();
        kill(getpid(), SIGSEGV);
        DropPendingSignals();
        raise(SIGQUIT);
        kill(getpid(), SIGFPE);
        CheckPendingSignal();
        _exit(kAsExpected);
      },
      testing::ExitedWithCode(kAsExpected), "");
}

// Once a report has begun, the second SIGINT or SIGQUIT of the process
// ends it at once, with status 1, whatever the first landed on: the error
// being reported, or the way of an error to its report, where it was
// dropped; other signals from outside are still dropped.
TEST(SignalTrapsDeathTest, SecondInterruptEndsAReport) {
  // A clean-up step of an error on its way, during which SIGQUIT lands and
  // is checked for.
  struct CleanUpStepInterrupted {
    ~CleanUpStepInterrupted() {
      raise(SIGQUIT);
      CheckPendingSignal();
    }
  };
  enum class First { kNone, kRaised, kDroppedOnTheWay, kPendingAtTheReport };
  for (const First first :
       {First::kNone, First::kRaised, First::kDroppedOnTheWay,
        First::kPendingAtTheReport}) {
    SCOPED_TRACE(static_cast<int>(first));
    EXPECT_EXIT(
        {
          TrapSignals();
          if (first == First::kRaised) {
            raise(SIGINT);
            try {
              CheckPendingSignal();
            } catch (const EControlC&) {
            }
          }
          if (first == First::kDroppedOnTheWay) {
            try {
              const CleanUpStepInterrupted step;
              Raise(Exception("on its way"));
            } catch (const Exception&) {
            }
          }
          if (first == First::kPendingAtTheReport) raise(SIGINT);
          DropPendingSignals();
          if (first == First::kNone) {
            raise(SIGINT);  // the first: let pass
            kill(getpid(), SIGSEGV);
          }
          raise(SIGQUIT);
          _exit(kAsExpected);
        },
        testing::ExitedWithCode(1), "");
  }
  // Two before the report begins: it ends there.
  EXPECT_EXIT(
      {
        TrapSignals();
        raise(SIGINT);
        raise(SIGQUIT);
        DropPendingSignals();
        _exit(kAsExpected);
      },
      testing::ExitedWithCode(1), "");
}

// An interrupt that the trap records between BeginInterruptibleCall and
// EndInterruptibleCall, before the call is made too, leaves the call's
// descriptor non-blocking until the end, which gives its flags back; one
// pending before is raised at the beginning.
TEST(SignalTrapsDeathTest, InterruptMakesTheBracketedCallReturnAtOnce) {
  EXPECT_EXIT(
      {
        TrapSignals();
        int ends[2];
        if (pipe(ends) != 0) _exit(kOtherError);
        BeginInterruptibleCall(ends[0]);
        raise(SIGINT);
        char byte;
        // The pipe is empty and has a writer: without the trap's doing,
        // this read would wait for ever.
        const bool at_once = read(ends[0], &byte, 1) < 0 && errno == EAGAIN;
        errno = 0;
        EndInterruptibleCall();
        const bool restored = fcntl(ends[0], F_GETFL) == O_RDONLY;
        if (!at_once || !restored || errno != 0) _exit(kOtherError);
        try {
          BeginInterruptibleCall(ends[0]);
        } catch (const EControlC&) {
          _exit(kAsExpected);
        }
        _exit(kNothingRaised);
      },
      testing::ExitedWithCode(kAsExpected), "");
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
