// Error classes of the program.
//
// Every failure is an object of one of these classes, thrown by value and
// caught by const reference. An error carries its class name, its message
// (a byte string, never converted once made), the code address at which it
// was raised and, for the EExternal family, the number of the signal it came
// from (0 when code raised it).
#ifndef CALC_MATRIX_RUNTIME_ERRORS_H_
#define CALC_MATRIX_RUNTIME_ERRORS_H_

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>

class Exception {
 public:
  explicit Exception(std::string message)
      : message_(std::make_shared<const std::string>(std::move(message))) {}
  virtual ~Exception() = default;

  virtual const char* ClassName() const { return "Exception"; }
  virtual int SignalNumber() const { return 0; }

  const std::string& Message() const { return *message_; }
  uintptr_t Address() const { return address_; }
  void SetAddress(const void* address) {
    address_ = reinterpret_cast<uintptr_t>(address);
  }

 private:
  // Shared, so that copying an error (as throwing does) never needs memory:
  // the pre-made out-of-memory error must be raisable when none is left.
  std::shared_ptr<const std::string> message_;
  uintptr_t address_ = 0;
};

// Errors that stand for a fault of the machine or a signal.
class EExternal : public Exception {
 public:
  explicit EExternal(std::string message, int signal_number = 0)
      : Exception(std::move(message)), signal_number_(signal_number) {}
  const char* ClassName() const override { return "EExternal"; }
  int SignalNumber() const override { return signal_number_; }

 private:
  int signal_number_;
};

#define CALC_ERROR_CLASS(Name, Base)                         \
  class Name : public Base {                                 \
   public:                                                   \
    using Base::Base;                                        \
    const char* ClassName() const override { return #Name; } \
  }

CALC_ERROR_CLASS(EIntError, EExternal);
CALC_ERROR_CLASS(ERangeError, EIntError);
CALC_ERROR_CLASS(EDivByZero, EIntError);
CALC_ERROR_CLASS(EIntOverflow, EIntError);
CALC_ERROR_CLASS(EMathError, EExternal);
CALC_ERROR_CLASS(EInvalidOp, EMathError);
CALC_ERROR_CLASS(EZeroDivide, EMathError);
CALC_ERROR_CLASS(EOverflow, EMathError);
CALC_ERROR_CLASS(EUnderflow, EMathError);
CALC_ERROR_CLASS(EAccessViolation, EExternal);
CALC_ERROR_CLASS(EPrivilege, EExternal);
CALC_ERROR_CLASS(EStackOverflow, EExternal);
CALC_ERROR_CLASS(EControlC, EExternal);
CALC_ERROR_CLASS(EQuit, EExternal);
CALC_ERROR_CLASS(EHeapException, Exception);
CALC_ERROR_CLASS(EInOutError, Exception);
CALC_ERROR_CLASS(ECodesetConversion, Exception);
CALC_ERROR_CLASS(EStringListError, Exception);
CALC_ERROR_CLASS(EStreamError, Exception);
CALC_ERROR_CLASS(EFileStreamError, EStreamError);
CALC_ERROR_CLASS(EFOpenError, EFileStreamError);

#undef CALC_ERROR_CLASS

// Memory exhaustion. It is also a std::bad_alloc, so that the standard
// library's own handling of failed requests (nothrow new) still works when
// the new-handler raises it.
class EOutOfMemory : public EHeapException, public std::bad_alloc {
 public:
  using EHeapException::EHeapException;
  const char* ClassName() const override { return "EOutOfMemory"; }
};

// Raises `error` at the point just behind the call.
template <class E>
[[noreturn]] __attribute__((noinline)) void Raise(E error) {
  error.SetAddress(__builtin_return_address(0));
  throw error;
}

#endif  // CALC_MATRIX_RUNTIME_ERRORS_H_
