// A test that runs its own binary for one disabled test (a writer to kill, a
// run under other kernel limits) must not hand the child the variables by
// which the parent was told to run a share of the tests or to write a report:
// with them the child's one test may fall in another share and nothing runs,
// or its report overwrites the parent's.
#pragma once

#include <array>

namespace quorvex::testing {

inline constexpr std::array<const char*, 4> kGtestRunVariables{
    "GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE", "GTEST_OUTPUT"};

}  // namespace quorvex::testing
