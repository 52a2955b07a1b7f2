// A test program, not part of calc_matrix: calc_matrix's own start-up and
// outermost guard (RunProgram), around one machine fault chosen by argument
// 1 instead of the run. The fault
// happens two frames down, each frame holding an object whose destructor
// prints a marker line, so a test sees whether the clean-up of the
// interrupted frames ran. Before faulting it prints the address of the
// function that holds the faulting instruction.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/sse2_math.h"
#include "runtime/process_start.h"

#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#include <xmmintrin.h>

#include <cfloat>
#endif

// Faults the compiler cannot see as such, in functions of their own: it
// takes an inline trap instruction for one that never throws, and the x87
// reports a division at its next instruction, a store it takes for one that
// cannot fault. Faulting inside a called function, the error passes through
// a call site of the C++ frame, whose clean-up is described.
extern "C" void helper_undefined_instruction();
#if defined(__x86_64__) || defined(__i386__)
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
#elif defined(__aarch64__)
// An exclusive load needs an aligned address; the address in x0 is not.
extern "C" void helper_misaligned_exclusive_load(const void* address);
asm(R"(
        .text
        .type   helper_undefined_instruction, %function
helper_undefined_instruction:
        .cfi_startproc
        udf     #0
        .cfi_endproc
        .size   helper_undefined_instruction, .-helper_undefined_instruction

        .type   helper_misaligned_exclusive_load, %function
helper_misaligned_exclusive_load:
        .cfi_startproc
        ldxr    x1, [x0]
        clrex
        ret
        .cfi_endproc
        .size   helper_misaligned_exclusive_load, .-helper_misaligned_exclusive_load
)");
#elif defined(__s390x__)
// Operation code 0x00 is no instruction.
asm(R"(
        .text
        .type   helper_undefined_instruction, @function
helper_undefined_instruction:
        .cfi_startproc
        .short  0
        .cfi_endproc
        .size   helper_undefined_instruction, .-helper_undefined_instruction
)");
#endif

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

__attribute__((noinline)) void WriteToNull() {
  Marker marker("inner\n");
  volatile int* volatile target = nullptr;
  *target = 1;
}

__attribute__((noinline)) void UndefinedInstruction() {
  Marker marker("inner\n");
  helper_undefined_instruction();
}

#if defined(__x86_64__) || defined(__i386__) || defined(__s390x__)
// A trapping integer division, which x86-64, i386 and s390x have.
__attribute__((noinline)) void DivideByZero() {
  Marker marker("inner\n");
  volatile int dividend = 1;
  volatile int divisor = 0;
  volatile int quotient = dividend / divisor;
  (void)quotient;
}
#endif

#if defined(__x86_64__) || defined(__i386__)
// Floating-point exceptions that trap once unmasked, which only x86-64 and
// i386 have.

__attribute__((noinline)) void X87ZeroDivide() {
  Marker marker("inner\n");
  fpu_control_t mode;
  _FPU_GETCW(mode);
  mode &= ~_FPU_MASK_ZM;
  _FPU_SETCW(mode);
  helper_x87_zero_divide();
}

// In the SSE2 unit on i386 too, which the test machine has.
__attribute__((noinline)) CALC_MATRIX_SSE2_MATH void SseOverflow() {
  Marker marker("inner\n");
  _mm_setcsr(_mm_getcsr() & ~_MM_MASK_OVERFLOW);
  volatile double largest = DBL_MAX;
  volatile double product = largest * largest;
  (void)product;
}

#elif defined(__aarch64__)

__attribute__((noinline)) void MisalignedExclusiveLoad() {
  Marker marker("inner\n");
  alignas(16) static char bytes[32];
  helper_misaligned_exclusive_load(bytes + 1);
}

#endif

template <class Function>
const void* CodeOf(Function* function) {
  return reinterpret_cast<const void*>(function);
}

struct Fault {
  const char* name;
  void (*run)();
  const void* code;  // the function that holds the faulting instruction
};

const Fault kFaults[] = {
    {"null-write", WriteToNull, CodeOf(WriteToNull)},
    {"undefined-instruction", UndefinedInstruction,
     CodeOf(helper_undefined_instruction)},
#if defined(__x86_64__) || defined(__i386__)
    {"divide-by-zero", DivideByZero, CodeOf(DivideByZero)},
    {"x87-zero-divide", X87ZeroDivide, CodeOf(helper_x87_zero_divide)},
    {"sse-overflow", SseOverflow, CodeOf(SseOverflow)},
#elif defined(__aarch64__)
    {"misaligned-exclusive-load", MisalignedExclusiveLoad,
     CodeOf(helper_misaligned_exclusive_load)},
#elif defined(__s390x__)
    {"divide-by-zero", DivideByZero, CodeOf(DivideByZero)},
#endif
};

__attribute__((noinline)) void RunFault(const char* name) {
  Marker marker("outer\n");
  for (const Fault& fault : kFaults) {
    if (std::strcmp(fault.name, name) != 0) continue;
    char line[32];
    std::snprintf(line, sizeof line, "%p\n", fault.code);
    Print(line);
    fault.run();
  }
}

}  // namespace

int main(int argc, char** argv) {
  RunProgram(argc, argv,
             [](int argc, char** argv) { RunFault(argc > 1 ? argv[1] : ""); });
}
