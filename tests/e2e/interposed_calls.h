// What the libraries preloaded into the program under test share: the C
// library's own definition of a function they stand in for, and the mode
// argument of open.
#ifndef CALC_MATRIX_TESTS_E2E_INTERPOSED_CALLS_H_
#define CALC_MATRIX_TESTS_E2E_INTERPOSED_CALLS_H_

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>

#include <cstdarg>

// The next definition of `name` after the preloaded library's own, as a
// pointer of type F.
template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The mode open and open64 take after their flags: present only with
// O_CREAT. `args` starts after the flags.
inline mode_t OpenMode(int flags, va_list args) {
  return (flags & O_CREAT) != 0 ? va_arg(args, mode_t) : 0;
}

#endif  // CALC_MATRIX_TESTS_E2E_INTERPOSED_CALLS_H_
