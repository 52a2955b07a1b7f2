#include "app/system_reader.h"

#include <memory>

#include "app/system_reader_internal.h"
#include "app/text_rules.h"
#include "runtime/signal_traps.h"

int32_t UnknownCount(const TStringList& lines, TStringList& fields) {
  SplitFields(lines.Get(0), fields, /*max_fields=*/1);
  return ParseInteger(fields.Get(0), 1);
}

SystemReading ReadSystem(const TStringList& lines, TStringList& fields) {
  SystemReading reading;
  // Lines are split off only up to those the system needs.
  if (!lines.HasItem(0)) {
    reading.problem = SystemProblem::kNoLines;
    return reading;
  }
  reading.system =
      std::make_unique<TSimultaneousEquations>(UnknownCount(lines, fields));
  TSimultaneousEquations& system = *reading.system;
  const int32_t count = system.FCount;
  // With FCount 3 this asks for index 3, the fourth line, and splits off those before it.
  if (!lines.HasItem(count)) {
    reading.problem = SystemProblem::kTooFewLines;
    return reading;
  }

  for (int32_t row = 0; row < count; ++row) {
    CheckPendingSignal();
    // Fields beyond the right-hand side are never read.
    SplitFields(lines.Get(row + 1), fields, count + 1);
    if (fields.Count() < count + 1) {
      reading.problem = SystemProblem::kTooFewColumns;
      reading.row = row;
      return reading;
    }
    for (int32_t j = 0; j <= count; ++j) {
      double value;
      // Numbers stored before a failure stay in the returned system, which is then only partly
      // filled.
      if (!TryParseReal(fields.Get(j), value)) {
        reading.problem = SystemProblem::kNotANumber;
        reading.row = row;
        reading.column = j;
        return reading;
      }
      if (j < count)
        system.FMatrix->SetElement(row, j, value);
      else
        system.FVector->SetElement(row, value);
    }
  }
  return reading;
}
