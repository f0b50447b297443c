// What a row is scored for: its library routine on each coprocessor path,
// and its reference or runtime function, each a slot with its path's label.
#pragma once

#include <vector>

#include "accuracy/rows.h"

namespace accuracy {

enum class PathLabel { k387, k287, kBoth, kReference, kRuntime };
const char* PathName(PathLabel p);

// A library routine on one path, or a reference or runtime function.
struct Slot {
  const Impl* impl;
  PathLabel path;
};
// library_only: the two paths of the library, without the reference or
// runtime function.
std::vector<Slot> SlotsOf(const Row& row, bool library_only = false);

}  // namespace accuracy
