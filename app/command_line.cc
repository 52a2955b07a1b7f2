/*
 * The separator must be set before Calc reads or prints any number.
 */
#include "app/command_line.h"

#include "app/Calc_Matrix.h"
#include "app/decimal_separator.h"

void RunCommandLine(int argc, char** argv) {
  ChooseDecimalSeparator();
  Calc(argc > 1 ? argv[1] : "");
}
