// The fixture of a library suite that runs on both coprocessor paths.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/x87_state.h"

namespace x87 {

// The parameter is the CoprocessorType of the case: 3 (the 80387 path), then
// 2 (the 80287-compatible path). Each case starts and ends in the state the
// library's start-up leaves.
class PathTest : public ::testing::TestWithParam<std::int16_t> {
 protected:
  void SetUp() override { Init(); }
  void TearDown() override { Init(); }
  bool Is387() const { return GetParam() == 3; }

 private:
  PathScope path_{GetParam()};
};

inline auto BothPaths() { return ::testing::Values(std::int16_t{3}, std::int16_t{2}); }

inline std::string PathName(const ::testing::TestParamInfo<std::int16_t>& info) {
  return info.param == 3 ? "387" : "287";
}

}  // namespace x87
