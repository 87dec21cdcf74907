#pragma once
// What this host offers to jail a command (bubblewrap from the search path, Landlock), probed once
// per test process.

#include <memory>

#include "platform/process_jail.h"

namespace quorvex::testing {

const platform::JailSupport& host_jail_support();

// A probe that answers host_jail_support().
std::shared_ptr<platform::JailProbe> host_jail_probe();

// Why a test of the namespace jail skips, when bubblewrap does not work here.
inline constexpr const char* kNoNamespaceJail =
    "bubblewrap cannot make a user and mount namespace on this host (is it installed?)";

}  // namespace quorvex::testing
