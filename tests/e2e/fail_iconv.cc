// A test library, loaded into calc_matrix with LD_PRELOAD: its iconv_open
// refuses every conversion into the character set named by the variable
// FAIL_ICONV_TO, as a system without that converter would, and passes every
// other call on to the C library.
#include <dlfcn.h>
#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" iconv_t iconv_open(const char* to, const char* from) {
  const char* refused = std::getenv("FAIL_ICONV_TO");
  if (refused != nullptr && std::strcmp(to, refused) == 0) {
    errno = EINVAL;
    return reinterpret_cast<iconv_t>(-1);
  }
  using IconvOpen = iconv_t (*)(const char*, const char*);
  static const auto next =
      reinterpret_cast<IconvOpen>(dlsym(RTLD_NEXT, "iconv_open"));
  return next(to, from);
}
