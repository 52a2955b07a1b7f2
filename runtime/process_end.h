// How the process ends: the shutdown steps, the exit, and the last-resort
// line for a failure that no error object can carry.
//
// Depends on nothing else of the runtime, so that every other unit may end
// the process through it.
#ifndef CALC_MATRIX_RUNTIME_PROCESS_END_H_
#define CALC_MATRIX_RUNTIME_PROCESS_END_H_

#include <cstddef>

// Registers a shutdown step. EndProcess runs the registered steps in the
// reverse order of registration. At most 8 steps are kept; further ones are
// ignored.
void AddShutdownStep(void (*step)());

// Runs the shutdown steps, sends `signal_number` to the process when it is
// not 0, then exits with `status`.
[[noreturn]] void EndProcess(int status, int signal_number = 0);

// Writes `count` bytes to `fd` until every byte is out, going on after a
// write cut short by a signal or taking part of the bytes, and waiting for
// room where `fd` is non-blocking and full; a failing write ends the
// attempt. For the last words of a process, which have nowhere
// left to report a failure.
void WriteAll(int fd, const char* bytes, std::size_t count);

// Writes "Runtime error NNN at XXXXXXXX" to standard error without obtaining
// memory and ends the process with `number` as exit status. The number is
// right-aligned in bytes 14-17 (at most 4 digits), the address is the low 32
// bits in upper-case hexadecimal.
[[noreturn]] void WriteRuntimeErrorLine(int number, const void* address);

#endif  // CALC_MATRIX_RUNTIME_PROCESS_END_H_
