// A test library, loaded into calc_matrix with LD_PRELOAD: its sigaction
// refuses to install a handler for SIGBUS, as a system may refuse one, and
// passes every other call on to the C library.
#include <dlfcn.h>
#include <signal.h>

#include <cerrno>

extern "C" int sigaction(int signal, const struct sigaction* action,
                         struct sigaction* previous) {
  if (signal == SIGBUS && action != nullptr) {
    errno = EINVAL;
    return -1;
  }
  using Sigaction = int (*)(int, const struct sigaction*, struct sigaction*);
  static const auto next =
      reinterpret_cast<Sigaction>(dlsym(RTLD_NEXT, "sigaction"));
  return next(signal, action, previous);
}
