/*
 * Checks how an error kind becomes an exception, or the end of the process when no mapping is in
 * place. One table of kinds drives both checks: the mapped tests raise each kind and compare the
 * caught object, and the death test compares the exit status and the last line written. The I/O
 * kind stays out of that table because its text and number come from errno, so it has cases of its
 * own.
 */
#include "runtime/error_kinds.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "runtime/errors.h"
#include "tests/test_util.h"

namespace {

// Only the value matters, as nothing here reads through it. The leading zero shows that the
// last-resort line pads addresses to eight hex digits.
const void* const kAddress = reinterpret_cast<const void*>(0x0804A1B2);

// What each kind must become, written out from the kind table of the
// design (not read from the code): class, message and the run-time error
// number of the last-resort line.
struct KindCase {
  ErrorKind kind;
  const char* class_name;
  const char* message;
  // Doubles as the expected exit status, so it has to fit in 0 to 255. It need not be unique: both
  // division kinds use 200.
  int number;
};

const KindCase kKindCases[] = {
    {ErrorKind::kOutOfMemory, "EOutOfMemory", "メモリが足りません", 203},
    {ErrorKind::kDivByZero, "EDivByZero", "ゼロによる除算", 200},
    {ErrorKind::kRangeError, "ERangeError", "範囲チェックエラー", 201},
    {ErrorKind::kIntOverflow, "EIntOverflow", "整数のオーバーフロー", 215},
    {ErrorKind::kInvalidOp, "EInvalidOp", "不正な浮動小数点数演算命令", 207},
    {ErrorKind::kZeroDivide, "EZeroDivide", "0 による浮動小数点数除算", 200},
    {ErrorKind::kOverflow, "EOverflow", "浮動小数点数のオーバーフロー", 205},
    {ErrorKind::kUnderflow, "EUnderflow", "浮動小数点数のアンダーフロー", 206},
    {ErrorKind::kAccessViolation, "EAccessViolation",
     "アドレス 00000000 に対するアクセス違反が発生しました。, アドレス "
     "00000000 にアクセスしています。",
     216},
    {ErrorKind::kPrivilege, "EPrivilege", "特権命令違反", 218},
    {ErrorKind::kStackOverflow, "EStackOverflow", "スタックオーバーフロー",
     202},
    {ErrorKind::kControlC, "EControlC", "CTRL-C", 217},
    {ErrorKind::kQuit, "EQuit", "何かキーを押すと終了します", 233},
    {ErrorKind::kCodesetConversion, "ECodesetConversion",
     "コードセットの変換に失敗しました。", 234},
};

TEST(RaiseKind, RaisesTheClassAndMessageOfEachKind) {
  Utf8Messages utf8;
  for (const KindCase& c : kKindCases) {
    SCOPED_TRACE(c.class_name);
    try {
      RaiseKind(c.kind, kAddress);
    } catch (const Exception& error) {
      // The handler catches the base class, so the name is what tells the kinds apart.
      EXPECT_STREQ(error.ClassName(), c.class_name);
      EXPECT_EQ(error.Message(), c.message);
      EXPECT_EQ(error.Address(), 0x0804A1B2u);
      EXPECT_EQ(error.SignalNumber(), 0);
    }
  }
}

TEST(RaiseSignalKind, CarriesTheSignalAndFillsTheAccessViolation) {
  Utf8Messages utf8;
  try {
    // The third argument is where the error is raised; the last two fill the message in order, so
    // 0x10 appears as 00000010.
    RaiseSignalKind(ErrorKind::kAccessViolation, SIGSEGV, kAddress,
                    reinterpret_cast<const void*>(0x0804ABCD),
                    reinterpret_cast<const void*>(0x10));
  } catch (const EAccessViolation& error) {
    EXPECT_EQ(error.SignalNumber(), SIGSEGV);
    EXPECT_EQ(error.Message(),
              "アドレス 0804ABCD に対するアクセス違反が発生しました。, "
              "アドレス 00000010 にアクセスしています。");
  }
  EXPECT_THROW(RaiseSignalKind(ErrorKind::kOverflow, SIGFPE, kAddress),
               EOverflow);
}

TEST(RaiseKind, InOutErrorTakesItsMessageFromTheErrorNumber) {
  Utf8Messages utf8;
  struct Case {
    int error_number;
    const char* message;
  };
  // 2, 5 and 106 have texts of their own; 28 and 9 get the general text with the number in it.
  const Case cases[] = {
      {2, "ファイルが見つかりません"},
      {5, "ファイルへのアクセスが拒否されました"},
      {106, "入力値が数値ではありません"},
      {28, "I/O エラー (28)"},
      {9, "I/O エラー (9)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error_number);
    errno = c.error_number;
    try {
      RaiseKind(ErrorKind::kInOutError, kAddress);
    } catch (const EInOutError& error) {
      EXPECT_EQ(error.Message(), c.message);
    }
    // Raising uses up the error number, so a later I/O error cannot report this one again.
    EXPECT_EQ(errno, 0);
  }
}

TEST(RaiseKind, OutOfMemoryIsOneObjectRaisedEachTime) {
  const std::string* first = nullptr;
  for (int i = 0; i < 2; ++i) {
    try {
      RaiseKind(ErrorKind::kOutOfMemory, kAddress);
    } catch (const EOutOfMemory& error) {
      // The message's address stands for the object's identity: equal addresses in both rounds
      // mean no second object was made.
      if (first == nullptr) first = &error.Message();
      EXPECT_EQ(&error.Message(), first);
    }
  }
  EXPECT_NE(first, nullptr);
}

// Without the mapping a kind ends the process with its last-resort line.
TEST(RaiseKindDeathTest, WithoutTheMappingEndsWithTheRunTimeErrorNumber) {
  for (const KindCase& c : kKindCases) {
    SCOPED_TRACE(c.class_name);
    // The statement runs in a child process, so removing the mapping there leaves it in place for
    // other tests.
    EXPECT_EXIT(
        {
          RemoveErrorMapping();
          RaiseKind(c.kind, kAddress);
        },
        testing::ExitedWithCode(c.number),
        "^Runtime error " + std::to_string(c.number) + " at 0804A1B2\n$");
  }
  // The number is padded to three places, hence two spaces before 28. errno is set last so that
  // removing the mapping cannot disturb it.
  EXPECT_EXIT(
      {
        RemoveErrorMapping();
        errno = 28;
        RaiseKind(ErrorKind::kInOutError, kAddress);
      },
      testing::ExitedWithCode(28), "^Runtime error  28 at 0804A1B2\n$");
}

}  // namespace
