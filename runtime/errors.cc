/*
 * Gives the caller the code address just behind its call.
 */
#include "runtime/errors.h"

const void* CodeAddress() { return __builtin_return_address(0); }
