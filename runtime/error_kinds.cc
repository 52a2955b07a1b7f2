#include "runtime/error_kinds.h"

#include <cerrno>
#include <csignal>
#include <new>
#include <optional>
#include <string>

#include "runtime/charset_conversion.h"
#include "runtime/errors.h"
#include "runtime/message_format.h"
#include "runtime/process_end.h"

namespace {

struct KindEntry {
  std::u16string_view message;
  int runtime_error_number;
};

// Indexed by ErrorKind.
constexpr KindEntry kKinds[] = {
    {u"メモリが足りません", 203},
    {u"ゼロによる除算", 200},
    {u"範囲チェックエラー", 201},
    {u"整数のオーバーフロー", 215},
    {u"不正な浮動小数点数演算命令", 207},
    {u"0 による浮動小数点数除算", 200},
    {u"浮動小数点数のオーバーフロー", 205},
    {u"浮動小数点数のアンダーフロー", 206},
    {u"アドレス %p に対するアクセス違反が発生しました。, アドレス %p にアクセスしています。",
     216},
    {u"特権命令違反", 218},
    {u"スタックオーバーフロー", 202},
    {u"CTRL-C", 217},
    {u"何かキーを押すと終了します", 233},
    {u"コードセットの変換に失敗しました。", 234},
    {u"", 0},  // input/output: the message and number come from errno
};
constexpr int kKindCount = sizeof kKinds / sizeof kKinds[0];
static_assert(kKindCount == static_cast<int>(ErrorKind::kInOutError) + 1);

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

template <class E>
[[noreturn]] void ThrowAt(E error, const void* address) {
  error.SetAddress(address);
  throw error;
}

[[noreturn]] void ThrowKind(ErrorKind kind, std::string message, int signal,
                            const void* address) {
  switch (kind) {
    case ErrorKind::kDivByZero:
      ThrowAt(EDivByZero(std::move(message), signal), address);
    case ErrorKind::kRangeError:
      ThrowAt(ERangeError(std::move(message), signal), address);
    case ErrorKind::kIntOverflow:
      ThrowAt(EIntOverflow(std::move(message), signal), address);
    case ErrorKind::kInvalidOp:
      ThrowAt(EInvalidOp(std::move(message), signal), address);
    case ErrorKind::kZeroDivide:
      ThrowAt(EZeroDivide(std::move(message), signal), address);
    case ErrorKind::kOverflow:
      ThrowAt(EOverflow(std::move(message), signal), address);
    case ErrorKind::kUnderflow:
      ThrowAt(EUnderflow(std::move(message), signal), address);
    case ErrorKind::kAccessViolation:
      ThrowAt(EAccessViolation(std::move(message), signal), address);
    case ErrorKind::kPrivilege:
      ThrowAt(EPrivilege(std::move(message), signal), address);
    case ErrorKind::kStackOverflow:
      ThrowAt(EStackOverflow(std::move(message), signal), address);
    case ErrorKind::kControlC:
      ThrowAt(EControlC(std::move(message), signal), address);
    case ErrorKind::kQuit:
      ThrowAt(EQuit(std::move(message), signal), address);
    case ErrorKind::kCodesetConversion:
      ThrowAt(ECodesetConversion(std::move(message)), address);
    case ErrorKind::kOutOfMemory:
    case ErrorKind::kInOutError:
      break;
  }
  ThrowAt(Exception(std::move(message)), address);
}

// `text` in the locale's character set. A failed conversion is a kind of
// its own: before the mapping is in force it ends the process with the
// last-resort line, afterwards it raises ECodesetConversion.
std::string ConvertedText(std::u16string_view text) {
  std::string out;
  if (!ConvertToLocaleCharset(text, out))
    RaiseKind(ErrorKind::kCodesetConversion, CodeAddress());
  return out;
}

void OnMemoryExhausted() {
  RaiseKind(ErrorKind::kOutOfMemory, CodeAddress());
}

}  // namespace

void InstallErrorMapping() {
  static Mapping mapping;
  for (int i = 0; i < kKindCount; ++i)
    mapping.kind_messages[i] = ConvertedText(kKinds[i].message);
  for (int i = 0; i < kInOutTextCount; ++i)
    mapping.in_out_messages[i] = ConvertedText(kInOutTexts[i].message);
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

bool ErrorMappingInstalled() { return g_mapping != nullptr; }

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
  ThrowKind(kind, std::move(message), signal_number, address);
}

void RaiseInOutError(int error_number, const void* address) {
  if (g_mapping == nullptr) WriteRuntimeErrorLine(error_number, address);
  for (int i = 0; i < kInOutTextCount; ++i) {
    if (kInOutTexts[i].error_number == error_number)
      ThrowAt(EInOutError(g_mapping->in_out_messages[i]), address);
  }
  ThrowAt(EInOutError(FormatMessage(ConvertedText(kOtherInOutText),
                                    {error_number})),
          address);
}
