/*
 * Expands a row's implementations into the slots it is scored for, in the order the row lists
 * them, and words the path labels for output; SlotsOf itself gives out no kBoth.
 */
#include "accuracy/slots.h"

namespace accuracy {

const char* PathName(PathLabel p) {
  switch (p) {
    case PathLabel::k387: return "80387";
    case PathLabel::k287: return "80287";
    case PathLabel::kBoth: return "both";
    case PathLabel::kReference: return "reference";
    case PathLabel::kRuntime: return "runtime";
  }
  return "?";
}

// Each slot points into row.impls, so the row must outlive the slots.
std::vector<Slot> SlotsOf(const Row& row, bool library_only) {
  std::vector<Slot> slots;
  for (const Impl& im : row.impls) {
    if (library_only && im.kind != ImplKind::kLibrary) continue;
    switch (im.kind) {
      case ImplKind::kLibrary:
        slots.push_back({&im, PathLabel::k387});
        slots.push_back({&im, PathLabel::k287});
        break;
      case ImplKind::kReference: slots.push_back({&im, PathLabel::kReference}); break;
      case ImplKind::kRuntime: slots.push_back({&im, PathLabel::kRuntime}); break;
    }
  }
  return slots;
}

}  // namespace accuracy
