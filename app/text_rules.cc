#include "app/text_rules.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "app/decimal_scale.h"
#include "app/decimal_separator.h"
#include "app/text_rules_internal.h"
#include "runtime/error_kinds.h"
#include "runtime/errors.h"
#include "runtime/locale_text.h"
#include "runtime/message_format.h"
#include "runtime/signal_traps.h"

namespace {

inline bool IsDigit(char c) {
  return static_cast<unsigned char>(c - '0') < 10;
}

inline unsigned DigitValue(char c) {
  return static_cast<unsigned char>(c - '0');
}

// Blank bytes are 0x01 .. 0x20; NUL is not blank.
inline bool IsBlank(char c) {
  return static_cast<unsigned char>(c) - 1u < 0x20u;
}

// ---------------------------------------------------------------------------
// Loading

// Closes a file descriptor when it goes out of scope, unless closed before.
class FileCloser {
 public:
  explicit FileCloser(int fd) : fd_(fd) {}
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;
  ~FileCloser() { Close(); }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// The path as reported in messages: unchanged when absolute, otherwise
// joined to the current directory with one "/".
std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0),
                                                  &std::free);
  if (cwd == nullptr) return path;
  std::string result(cwd.get());
  result += '/';
  result += path;
  return result;
}

[[noreturn]] void RaiseOpenError(const std::string& path, int error_number) {
  char buffer[256];
  // The GNU strerror_r returns the text, in `buffer` or in static storage.
  const char* reason = ::strerror_r(error_number, buffer, sizeof buffer);
  Raise(EFOpenError(
      FormatMessage(LocaleText(u"ファイル \"%s\". %s が開きません"),
                    {AbsolutePath(path), reason})));
}

// Appends the lines of `text` (which holds no NUL) to `lines`. LF, CR and
// CR LF each end one line; an unterminated last line counts.
void SplitLines(const char* text, const char* end, TStringList& lines) {
  auto find = [end](const char* from, char byte) {
    const void* hit = std::memchr(from, byte, static_cast<size_t>(end - from));
    return hit != nullptr ? static_cast<const char*>(hit) : end;
  };
  // The next CR and LF at or behind p are remembered between lines, so that
  // a file using only one kind of line end is still scanned once.
  const char* p = text;
  const char* next_lf = find(p, '\n');
  const char* next_cr = find(p, '\r');
  while (p < end) {
    CheckPendingSignal();
    if (next_lf < p) next_lf = find(p, '\n');
    if (next_cr < p) next_cr = find(p, '\r');
    const char* stop = next_lf < next_cr ? next_lf : next_cr;
    lines.Add(std::string(p, stop));
    p = stop;
    if (p < end && *p == '\r') ++p;
    if (p < end && *p == '\n') ++p;
  }
}

// ---------------------------------------------------------------------------
// Real numbers

// The parts of a field that has the syntax of a real number.
struct RealSyntax {
  bool negative = false;
  const char* integer_digits = nullptr;
  const char* integer_end = nullptr;
  const char* fraction_digits = nullptr;
  const char* fraction_end = nullptr;
  int exponent = 0;  // with its sign, -4999 .. 4999
};

bool ScanReal(std::string_view field, char separator, RealSyntax& syntax) {
  const char* p = field.data();
  const char* const end = p + field.size();
  while (p < end && *p == ' ') ++p;
  if (p < end && (*p == '+' || *p == '-')) {
    syntax.negative = *p == '-';
    ++p;
  }
  const char* const number_start = p;
  syntax.integer_digits = p;
  while (p < end && IsDigit(*p)) ++p;
  syntax.integer_end = p;
  syntax.fraction_digits = syntax.fraction_end = p;
  if (p < end && *p == separator) {
    ++p;
    syntax.fraction_digits = p;
    while (p < end && IsDigit(*p)) ++p;
    syntax.fraction_end = p;
  }
  if (p == number_start) return false;
  if (p < end && (*p == 'E' || *p == 'e')) {
    ++p;
    bool exponent_negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
      exponent_negative = *p == '-';
      ++p;
    }
    // Digits are taken while the exponent is below 500, so it stays below
    // 5000; a further digit is left over and rejects the field below.
    int exponent = 0;
    while (p < end && exponent < 500 && IsDigit(*p)) {
      exponent = exponent * 10 + static_cast<int>(DigitValue(*p));
      ++p;
    }
    syntax.exponent = exponent_negative ? -exponent : exponent;
  }
  while (p < end && *p == ' ') ++p;
  return p == end;
}

// The digit value by the extended loop, one digit at a time.
class PlainDigitValue {
 public:
  void Take(const char* p, const char* end) {
    for (; p < end; ++p) value_ = value_ * 10 + DigitValue(*p);
  }
  long double Value() const { return value_; }

 private:
  long double value_ = 0;
};

// The same value as PlainDigitValue. The first 19 significant digits are
// gathered in an integer: every value the extended loop builds until then is
// an integer below 10^19 < 2^64 and so exact in the 64-bit significand, and
// the integer converts to the very same extended value. Later digits go
// through the extended loop.
class FastDigitValue {
 public:
  void Take(const char* p, const char* end) {
    if (!extended_) {
      for (; p < end; ++p) {
        integer_ = integer_ * 10 + DigitValue(*p);
        if (integer_ != 0 && ++significant_ == 19) {
          ++p;
          value_ = static_cast<long double>(integer_);
          extended_ = true;
          break;
        }
      }
    }
    for (; p < end; ++p) value_ = value_ * 10 + DigitValue(*p);
  }
  long double Value() const {
    return extended_ ? value_ : static_cast<long double>(integer_);
  }

 private:
  uint64_t integer_ = 0;
  int significant_ = 0;
  bool extended_ = false;
  long double value_ = 0;
};

template <class DigitValueBuilder>
bool ParseReal(std::string_view field, double& value) {
  RealSyntax syntax;
  if (!ScanReal(field, DecimalSeparator(), syntax)) return false;

  DigitValueBuilder digits;
  digits.Take(syntax.integer_digits, syntax.integer_end);
  digits.Take(syntax.fraction_digits, syntax.fraction_end);
  long double v = digits.Value();
  // Too many digits overflow the extended format already here; that
  // rejects the field even when the scaling below would give 0.
  if (__builtin_isinf(v)) return false;

  // k = exponent - fraction digits. Everything at or below -5120 scales to
  // 0, so k is clamped there to fit an int whatever the fraction's length.
  const ptrdiff_t k =
      syntax.exponent - (syntax.fraction_end - syntax.fraction_digits);
  v = ScaleByPowerOfTen(v, k < -5120 ? -5120 : static_cast<int>(k));
  if (syntax.negative) v = -v;
  if (__builtin_isinf(v)) return false;

  const double result = static_cast<double>(v);
  if (__builtin_isinf(result)) {
    RaiseSignalKind(ErrorKind::kOverflow, SIGFPE, CodeAddress());
  }
  value = result;
  return true;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------

void LoadLines(const std::string& path, TStringList& lines) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; such a
  // file is refused below, and reads of regular files ignore the flag. A
  // call cut short by a trapped signal raises that signal's error, and is
  // repeated only when none is pending.
  int fd;
  for (;;) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0 || errno != EINTR) break;
    CheckPendingSignal();
  }
  if (fd < 0) RaiseOpenError(path, errno);
  FileCloser closer(fd);

  struct stat status;
  if (::fstat(fd, &status) != 0) RaiseOpenError(path, errno);
  if (!S_ISREG(status.st_mode)) {
    // A directory, pipe or device has no content length to read.
    RaiseOpenError(path, S_ISDIR(status.st_mode) ? EISDIR : ESPIPE);
  }

  const size_t length = static_cast<size_t>(status.st_size);
  std::unique_ptr<char[]> buffer;
  if (length != 0) {
    buffer.reset(new char[length]);
    // One read returns at most about 2 GiB on Linux, so longer files take
    // several; a read that ends early means the file shrank underneath.
    constexpr size_t kMaxRead = size_t{1} << 30;
    size_t done = 0;
    while (done < length) {
      const size_t want = length - done < kMaxRead ? length - done : kMaxRead;
      const ssize_t got = ::read(fd, buffer.get() + done, want);
      if (got < 0) {
        if (errno == EINTR) {
          CheckPendingSignal();
          continue;
        }
        RaiseOpenError(path, errno);
      }
      if (got == 0) RaiseOpenError(path, EIO);
      done += static_cast<size_t>(got);
    }
  }
  closer.Close();

  TStringList result;
  SplitContent(std::string_view(buffer.get(), length), result);
  buffer.reset();
  lines = std::move(result);
}

void SplitContent(std::string_view content, TStringList& lines) {
  lines.Clear();
  if (content.empty()) return;
  const char* text = content.data();
  const void* nul = std::memchr(text, '\0', content.size());
  const char* end =
      nul != nullptr ? static_cast<const char*>(nul) : text + content.size();
  SplitLines(text, end, lines);
}

void SplitFields(std::string_view line, TStringList& fields) {
  fields.Clear();
  const char* p = line.data();
  const char* const end = p + line.size();
  while (p < end && IsBlank(*p)) ++p;
  while (p < end) {
    if (*p == '"') {
      ++p;
      std::string content;
      for (;;) {
        const void* hit = std::memchr(p, '"', static_cast<size_t>(end - p));
        if (hit == nullptr) {  // no closing quote: the rest of the line
          content.append(p, end);
          p = end;
          break;
        }
        const char* quote = static_cast<const char*>(hit);
        content.append(p, quote);
        if (quote + 1 < end && quote[1] == '"') {  // "" stands for one "
          content += '"';
          p = quote + 2;
          continue;
        }
        p = quote + 1;
        break;
      }
      fields.Add(std::move(content));
    } else {
      const char* stop = p;
      while (stop < end && !IsBlank(*stop) && *stop != ',') ++stop;
      fields.Add(std::string(p, stop));
      p = stop;
    }
    while (p < end && IsBlank(*p)) ++p;
    if (p < end && *p == ',') {
      if (p + 1 == end) fields.Add(std::string());
      ++p;
      while (p < end && IsBlank(*p)) ++p;
    }
  }
}

int32_t ParseInteger(std::string_view field, int32_t default_value) {
  const char* p = field.data();
  const char* const end = p + field.size();
  if (p == end) return default_value;
  while (p < end && *p == ' ') ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  if (p == end) return default_value;

  if (*p == '$' || *p == 'x' || *p == 'X' ||
      (*p == '0' && end - p >= 2 && (p[1] == 'x' || p[1] == 'X'))) {
    p += *p == '0' ? 2 : 1;
    if (p == end) return default_value;
    uint32_t value = 0;
    for (; p < end; ++p) {
      const int digit = HexDigitValue(*p);
      if (digit < 0 || value >= (uint32_t{1} << 28)) return default_value;
      value = value * 16 + static_cast<uint32_t>(digit);
    }
    // Read as two's complement; "-" negates modulo 2^32.
    return static_cast<int32_t>(negative ? 0u - value : value);
  }

  uint32_t value = 0;
  for (; p < end; ++p) {
    if (!IsDigit(*p) || value > 214748364u) return default_value;
    value = value * 10 + DigitValue(*p);
  }
  if (value > (negative ? 2147483648u : 2147483647u)) return default_value;
  return static_cast<int32_t>(negative ? 0u - value : value);
}

bool TryParseReal(std::string_view field, double& value) {
  return ParseReal<FastDigitValue>(field, value);
}

bool TryParseRealPlain(std::string_view field, double& value) {
  return ParseReal<PlainDigitValue>(field, value);
}
