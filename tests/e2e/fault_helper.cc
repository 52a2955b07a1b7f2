// A test program, not part of calc_matrix: calc_matrix's own start-up and
// outermost guard (RunProgram), around one machine fault chosen by argument
// 1 instead of the run. The fault
// happens two frames down, each frame holding an object whose destructor
// prints a marker line, so a test sees whether the clean-up of the
// interrupted frames ran. Before faulting it prints the address of the
// faulting function.
#include <fpu_control.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <cfloat>
#include <cstdio>
#include <cstring>

#include "runtime/process_start.h"

// Faults the compiler cannot see as such, in functions of their own: it
// takes an inline ud2 for one that never throws, and the x87 reports a
// division at its next instruction, a store it takes for one that cannot
// fault. Faulting inside a called function, the error passes through a call
// site of the C++ frame, whose clean-up is described.
extern "C" void helper_undefined_instruction();
extern "C" void helper_x87_zero_divide();
asm(R"(
        .text
        .type   helper_undefined_instruction, @function
helper_undefined_instruction:
        .cfi_startproc
        ud2
        .cfi_endproc
        .size   helper_undefined_instruction, .-helper_undefined_instruction

        .type   helper_x87_zero_divide, @function
helper_x87_zero_divide:
        .cfi_startproc
        fld1
        fldz
        fdivrp  %st, %st(1)
        fstp    %st(0)
        ret
        .cfi_endproc
        .size   helper_x87_zero_divide, .-helper_x87_zero_divide
)");

namespace {

void Print(const char* text) {
  ssize_t ignored = write(STDOUT_FILENO, text, strlen(text));
  (void)ignored;
}

class Marker {
 public:
  explicit Marker(const char* text) : text_(text) {}
  Marker(const Marker&) = delete;
  Marker& operator=(const Marker&) = delete;
  ~Marker() { Print(text_); }

 private:
  const char* text_;
};

// Volatile operands keep the compiler from seeing (and removing) the fault.

__attribute__((noinline)) void DivideByZero() {
  Marker marker("inner\n");
  volatile int dividend = 1;
  volatile int divisor = 0;
  volatile int quotient = dividend / divisor;
  (void)quotient;
}

__attribute__((noinline)) void WriteToNull() {
  Marker marker("inner\n");
  volatile int* volatile target = nullptr;
  *target = 1;
}

__attribute__((noinline)) void X87ZeroDivide() {
  Marker marker("inner\n");
  fpu_control_t mode;
  _FPU_GETCW(mode);
  mode &= ~_FPU_MASK_ZM;
  _FPU_SETCW(mode);
  helper_x87_zero_divide();
}

__attribute__((noinline)) void SseOverflow() {
  Marker marker("inner\n");
  _mm_setcsr(_mm_getcsr() & ~_MM_MASK_OVERFLOW);
  volatile double largest = DBL_MAX;
  volatile double product = largest * largest;
  (void)product;
}

__attribute__((noinline)) void UndefinedInstruction() {
  Marker marker("inner\n");
  helper_undefined_instruction();
}

struct Fault {
  const char* name;
  void (*run)();
};

constexpr Fault kFaults[] = {
    {"divide-by-zero", DivideByZero},
    {"null-write", WriteToNull},
    {"x87-zero-divide", X87ZeroDivide},
    {"sse-overflow", SseOverflow},
    {"undefined-instruction", UndefinedInstruction},
};

__attribute__((noinline)) void RunFault(const char* name) {
  Marker marker("outer\n");
  for (const Fault& fault : kFaults) {
    if (std::strcmp(fault.name, name) != 0) continue;
    char line[32];
    std::snprintf(line, sizeof line, "%p\n",
                  reinterpret_cast<void*>(fault.run));
    Print(line);
    fault.run();
  }
}

}  // namespace

int main(int argc, char** argv) {
  RunProgram(argc, argv,
             [](int argc, char** argv) { RunFault(argc > 1 ? argv[1] : ""); });
}
