// Process entry.
#include "app/command_line.h"
#include "runtime/process_start.h"

// Passes the arguments and RunCommandLine to RunProgram, computing no status itself.
int main(int argc, char** argv) { RunProgram(argc, argv, RunCommandLine); }
