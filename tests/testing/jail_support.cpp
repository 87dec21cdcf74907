#include "testing/jail_support.h"

#include "system/program_launch.h"
#include "testing/child_process.h"

namespace quorvex::testing {

const platform::JailSupport& host_jail_support() {
  static const platform::JailSupport support = platform::probe_jail_support(
      system::find_on_path("bwrap", search_path()).value_or(std::filesystem::path()));
  return support;
}

std::shared_ptr<platform::JailProbe> host_jail_probe() {
  return std::make_shared<platform::JailProbe>(host_jail_support());
}

}  // namespace quorvex::testing
