// The choice among the row updates on a processor without a vector update:
// the scalar loop alone.
#include <span>

#include "core/row_update.h"
#include "core/row_update_internal.h"

double VectorReciprocal(double pivot) { return 1.0 / pivot; }

std::span<const RowUpdateChoice> VectorRowUpdates() { return {}; }

bool Usable(RowUpdateChoice) { return true; }

RowUpdates RowUpdatesFor(RowUpdateChoice) { return UpdateRowScalar; }
