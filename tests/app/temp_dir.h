#pragma once
// The shared test folder helper under its older name.

#include "testing/temp_dir.h"

namespace quorvex::app::test {
using TempDir = quorvex::testing::TempDir;
}  // namespace quorvex::app::test
