// The choice among the row updates on aarch64: the NEON update, which every
// aarch64 processor can run, else (when pinned) the scalar loop in the
// software extended format.
#include <span>

#include "core/row_update.h"
#include "core/row_update_internal.h"

double VectorReciprocal(double pivot) { return 1.0 / pivot; }

std::span<const RowUpdateChoice> VectorRowUpdates() {
  static constexpr RowUpdateChoice kChoices[] = {RowUpdateChoice::kNeon};
  return kChoices;
}

bool Usable(RowUpdateChoice) {
  // Every aarch64 processor has NEON with fused multiply-add.
  return true;
}

RowUpdates RowUpdatesFor(RowUpdateChoice choice) {
  // At every length: a lane the vector update settles costs a small
  // fraction of the extended format in software.
  if (choice == RowUpdateChoice::kNeon) return UpdateRowNeon;
  return UpdateRowScalar;
}
