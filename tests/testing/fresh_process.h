#pragma once

#include <functional>
#include <string>

namespace quorvex::testing {

// Runs `measure` in a fresh run of the current test alone (GoogleTest re-executes the test binary
// for it), for measures of the process's own heap or pages that what earlier tests of the same
// process left behind would skew. `measure` returns "" when what it measured holds, else what it
// saw; the test fails with that text.
void expect_in_fresh_process(const std::function<std::string()>& measure);

}  // namespace quorvex::testing
