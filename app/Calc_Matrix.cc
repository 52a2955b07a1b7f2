#include "app/Calc_Matrix.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include "app/line_reader.h"
#include "app/output.h"
#include "app/result_text.h"
#include "app/string_list.h"
#include "app/system_reader.h"
#include "core/Matrix.h"
#include "runtime/message_format.h"

namespace {

// The messages are EUC-JP bytes, printed as they are whatever the locale.

// "%sは存在しません"
constexpr char kMissingPath[] =
    "%s\xA4\xCF\xC2\xB8\xBA\xDF\xA4\xB7\xA4\xDE\xA4\xBB\xA4\xF3";
// "行の数が足りません"
constexpr char kTooFewLines[] =
    "\xB9\xD4\xA4\xCE\xBF\xF4\xA4\xAC\xC2\xAD\xA4\xEA\xA4\xDE\xA4\xBB\xA4\xF3";
// "%d行目の列の数が足りません"
constexpr char kTooFewColumns[] =
    "%d\xB9\xD4\xCC\xDC\xA4\xCE\xCE\xF3\xA4\xCE\xBF\xF4\xA4\xAC\xC2\xAD\xA4\xEA"
    "\xA4\xDE\xA4\xBB\xA4\xF3";
// "%d行%d列目の成分は数値ではありません"
constexpr char kNotANumber[] =
    "%d\xB9\xD4%"
    "d\xCE\xF3\xCC\xDC\xA4\xCE\xC0\xAE\xCA\xAC\xA4\xCF\xBF\xF4\xC3\xCD"
    "\xA4\xC7\xA4\xCF\xA4\xA2\xA4\xEA\xA4\xDE\xA4\xBB\xA4\xF3";
// "入力された方程式は解けません"
constexpr char kUnsolvable[] =
    "\xC6\xFE\xCE\xCF\xA4\xB5\xA4\xEC\xA4\xBF\xCA\xFD\xC4\xF8\xBC\xB0\xA4\xCF"
    "\xB2"
    "\xF2\xA4\xB1\xA4\xDE\xA4\xBB\xA4\xF3";

bool PathExists(const std::string& path) {
  return euidaccess(path.c_str(), F_OK) == 0;
}

}  // namespace

void Calc(const std::string& path) {
  // Every object below is released on every way out.
  TStringList lines;
  if (!PathExists(path)) {
    PrintLine(FormatMessage(kMissingPath, {path}));
    return;
  }
  LoadLines(path, lines);

  TStringList fields;
  const SystemReading reading = ReadSystem(lines, fields);
  switch (reading.problem) {
    case SystemProblem::kNone:
      break;
    case SystemProblem::kNoLines:
      return;
    case SystemProblem::kTooFewLines:
      PrintLine(kTooFewLines);
      return;
    case SystemProblem::kTooFewColumns:
      PrintLine(FormatMessage(kTooFewColumns, {reading.row}));
      return;
    case SystemProblem::kNotANumber:
      PrintLine(FormatMessage(kNotANumber, {reading.row, reading.column}));
      return;
  }

  // The file's bytes are done with once the system holds its numbers.
  // Released now, their pages serve the elimination's working matrix, which
  // would otherwise take fresh pages for the kernel to clear.
  fields = TStringList();
  lines = TStringList();

  std::unique_ptr<TVector> solution = reading.system->Solve();
  if (!solution) {
    PrintLine(kUnsolvable);
    return;
  }
  for (int32_t i = 0; i < solution->FSize; ++i)
    PrintLine(ResultNumberText(solution->GetElement(i)));
}
