// kestral-accuracy's exit statuses, one meaning across the family's programs.
#pragma once

namespace accuracy {

inline constexpr int kStatusOk = 0;
inline constexpr int kStatusFailed = 1;  // ran, and a bound was exceeded
inline constexpr int kStatusUsage = 2;   // a usage error: nothing was run
inline constexpr int kStatusInput = 3;   // a partial file unreadable, malformed or of another run
inline constexpr int kStatusOutput = 4;  // an output file could not be written

}  // namespace accuracy
