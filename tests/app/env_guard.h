#pragma once
// The shared environment guard under its older name.

#include "testing/env_guard.h"

namespace quorvex::app::test {
using EnvGuard = quorvex::testing::EnvGuard;
}  // namespace quorvex::app::test
