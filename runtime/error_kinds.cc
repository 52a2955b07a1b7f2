#include "runtime/error_kinds.h"

#include <cerrno>
#include <csignal>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "runtime/charset_conversion.h"
#include "runtime/errors.h"
#include "runtime/fpu_mode.h"
#include "runtime/message_format.h"
#include "runtime/process_end.h"

namespace {

template <class E>
[[noreturn]] void ThrowAt(E error, const void* address) {
  error.SetAddress(address);
  throw error;
}

// Raises a new error of class E with `message` at `address`; the classes of
// the EExternal family also carry the signal number.
template <class E>
[[noreturn]] void ThrowNew(std::string message, int signal,
                           const void* address) {
  if constexpr (std::is_base_of_v<EExternal, E>)
    ThrowAt(E(std::move(message), signal), address);
  else
    ThrowAt(E(std::move(message)), address);
}

struct KindEntry {
  ErrorKind kind;
  // Raises a new object of the kind's class. Not used for out-of-memory,
  // whose one object is made at start-up, nor for input/output, whose
  // message comes from the error number.
  void (*raise)(std::string message, int signal, const void* address);
  std::u16string_view message;
  // The exit status, and the number in the last-resort line, when the kind
  // is met while the mapping is not in force.
  int runtime_error_number;
};

// The run-time error numbers are fixed numbers of the program's interface,
// chosen with the design of its failure handling and not derived from
// anything here: scripts see them as exit status when a failure strikes
// before the mapping is in force (in practice 234, a character set the
// messages cannot be converted into) or after it is gone. Both divisions by
// zero share 200. An input/output failure uses the system's error number
// instead (errno), hence 0 in its row.
constexpr KindEntry kKinds[] = {
    {ErrorKind::kOutOfMemory, &ThrowNew<EOutOfMemory>, u"メモリが足りません",
     203},
    {ErrorKind::kDivByZero, &ThrowNew<EDivByZero>, u"ゼロによる除算", 200},
    {ErrorKind::kRangeError, &ThrowNew<ERangeError>, u"範囲チェックエラー",
     201},
    {ErrorKind::kIntOverflow, &ThrowNew<EIntOverflow>, u"整数のオーバーフロー",
     215},
    {ErrorKind::kInvalidOp, &ThrowNew<EInvalidOp>,
     u"不正な浮動小数点数演算命令", 207},
    {ErrorKind::kZeroDivide, &ThrowNew<EZeroDivide>,
     u"0 による浮動小数点数除算", 200},
    {ErrorKind::kOverflow, &ThrowNew<EOverflow>,
     u"浮動小数点数のオーバーフロー", 205},
    {ErrorKind::kUnderflow, &ThrowNew<EUnderflow>,
     u"浮動小数点数のアンダーフロー", 206},
    {ErrorKind::kAccessViolation, &ThrowNew<EAccessViolation>,
     u"アドレス %p に対するアクセス違反が発生しました。, アドレス %p "
     u"にアクセスしています。",
     216},
    {ErrorKind::kPrivilege, &ThrowNew<EPrivilege>, u"特権命令違反", 218},
    {ErrorKind::kStackOverflow, &ThrowNew<EStackOverflow>,
     u"スタックオーバーフロー", 202},
    {ErrorKind::kControlC, &ThrowNew<EControlC>, u"CTRL-C", 217},
    {ErrorKind::kQuit, &ThrowNew<EQuit>, u"何かキーを押すと終了します", 233},
    {ErrorKind::kCodesetConversion, &ThrowNew<ECodesetConversion>,
     u"コードセットの変換に失敗しました。", 234},
    {ErrorKind::kInOutError, &ThrowNew<EInOutError>, u"", 0},
};
constexpr int kKindCount = sizeof kKinds / sizeof kKinds[0];
static_assert(kKindCount == static_cast<int>(ErrorKind::kInOutError) + 1,
              "one entry for every kind");

constexpr bool EveryEntryAtItsKind() {
  for (int i = 0; i < kKindCount; ++i) {
    if (static_cast<int>(kKinds[i].kind) != i) return false;
  }
  return true;
}
static_assert(EveryEntryAtItsKind(), "entry i of kKinds must be kind i");

struct InOutText {
  int error_number;
  std::u16string_view message;
};

constexpr InOutText kInOutTexts[] = {
    {2, u"ファイルが見つかりません"},
    {3, u"不正なファイル名です"},
    {4, u"オープンしたファイルが多すぎます"},
    {5, u"ファイルへのアクセスが拒否されました"},
    {100, u"ファイルの末尾以降を読み込みました"},
    {101, u"ディスクがいっぱいです"},
    {106, u"入力値が数値ではありません"},
};
constexpr int kInOutTextCount = sizeof kInOutTexts / sizeof kInOutTexts[0];
constexpr std::u16string_view kOtherInOutText = u"I/O エラー (%d)";

// The mapping: messages converted at start-up, and the one out-of-memory
// error raised for every failed memory request.
struct Mapping {
  std::string kind_messages[kKindCount];
  std::string in_out_messages[kInOutTextCount];
  std::optional<EOutOfMemory> out_of_memory;
};
Mapping* g_mapping = nullptr;

// `text` in the locale's character set. A failed conversion is a kind of
// its own: before the mapping is in force it ends the process with the
// last-resort line, afterwards it raises ECodesetConversion.
std::string ConvertedText(LocaleCharsetConverter& converter,
                          std::u16string_view text) {
  std::string out;
  if (!converter.Convert(text, out)) RaiseCodesetConversion();
  return out;
}

std::string ConvertedText(std::u16string_view text) {
  LocaleCharsetConverter converter;
  return ConvertedText(converter, text);
}

void OnMemoryExhausted() { RaiseOutOfMemory(); }

}  // namespace

void InstallErrorMapping() {
  static Mapping mapping;
  // One converter for all of them: opening one costs as much as converting
  // several short texts, and this runs at every start.
  LocaleCharsetConverter converter;
  for (int i = 0; i < kKindCount; ++i)
    mapping.kind_messages[i] = ConvertedText(converter, kKinds[i].message);
  for (int i = 0; i < kInOutTextCount; ++i) {
    mapping.in_out_messages[i] =
        ConvertedText(converter, kInOutTexts[i].message);
  }
  mapping.out_of_memory.emplace(
      mapping.kind_messages[static_cast<int>(ErrorKind::kOutOfMemory)]);
  g_mapping = &mapping;
  std::set_new_handler(OnMemoryExhausted);
}

void RemoveErrorMapping() {
  std::set_new_handler(nullptr);
  if (g_mapping != nullptr) g_mapping->out_of_memory.reset();
  g_mapping = nullptr;
}

void RaiseKind(ErrorKind kind, const void* address) {
  if (kind == ErrorKind::kInOutError) {
    int error_number = errno;
    errno = 0;
    RaiseInOutError(error_number, address);
  }
  RaiseSignalKind(kind, 0, address);
}

void RaiseSignalKind(ErrorKind kind, int signal_number, const void* address,
                     const void* fault_code, const void* fault_data) {
  int index = static_cast<int>(kind);
  if (g_mapping == nullptr)
    WriteRuntimeErrorLine(kKinds[index].runtime_error_number, address);
  if (kind == ErrorKind::kOutOfMemory)
    ThrowAt(*g_mapping->out_of_memory, address);
  std::string message =
      kind == ErrorKind::kAccessViolation
          ? FormatMessage(ConvertedText(kKinds[index].message),
                          {fault_code, fault_data})
          : g_mapping->kind_messages[index];
  kKinds[index].raise(std::move(message), signal_number, address);
  __builtin_unreachable();  // every raise throws
}

__attribute__((noinline)) void RaiseFromSignal(ErrorKind kind,
                                               int signal_number,
                                               const void* fault_code,
                                               const void* fault_data) {
  // A floating-point fault leaves the unit with its flags raised (and
  // possibly exceptions unmasked, or operands on the register stack); the
  // error starts from the start-up mode.
  SetFpuMode();
  RaiseSignalKind(kind, signal_number,
                  reinterpret_cast<const void*>(&RaiseFromSignal), fault_code,
                  fault_data);
}

void RaiseInOutError(int error_number, const void* address) {
  if (g_mapping == nullptr) WriteRuntimeErrorLine(error_number, address);
  for (int i = 0; i < kInOutTextCount; ++i) {
    if (kInOutTexts[i].error_number == error_number)
      ThrowAt(EInOutError(g_mapping->in_out_messages[i]), address);
  }
  ThrowAt(EInOutError(
              FormatMessage(ConvertedText(kOtherInOutText), {error_number})),
          address);
}

// The raisers are never inlined, so that their return address is a place in
// their caller.

__attribute__((noinline)) void RaiseOutOfMemory() {
  RaiseKind(ErrorKind::kOutOfMemory, __builtin_return_address(0));
}

__attribute__((noinline)) void RaiseRangeError() {
  RaiseKind(ErrorKind::kRangeError, __builtin_return_address(0));
}

__attribute__((noinline)) void RaiseFloatOverflow() {
  RaiseFromSignal(ErrorKind::kOverflow, SIGFPE);
}

__attribute__((noinline)) void RaiseCodesetConversion() {
  RaiseKind(ErrorKind::kCodesetConversion, __builtin_return_address(0));
}

__attribute__((noinline)) void RaiseInOutErrorFromErrno() {
  RaiseKind(ErrorKind::kInOutError, __builtin_return_address(0));
}
