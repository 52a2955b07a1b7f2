#include "app/command_line.h"

#include "app/Calc_Matrix.h"
#include "app/text_rules.h"

void RunCommandLine(int argc, char** argv) {
  ChooseDecimalSeparator();
  Calc(argc > 1 ? argv[1] : "");
}
