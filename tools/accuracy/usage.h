// kestral-accuracy's usage errors: one line saying what is wrong, then the
// line that points to --help, as every program of the family says them.
#pragma once

#include <string>
#include <vector>

#include "accuracy/rows.h"

namespace accuracy {

// "kestral-accuracy: MESSAGE" and "Try 'kestral-accuracy --help' for more
// information." on standard error; returns kStatusUsage.
int UsageError(const std::string& message);

// The valid names for --only, for a message: "LN, Expo, ...".
std::string RowNames(const std::vector<const Row*>& rows);

}  // namespace accuracy
