#include "platform/host_platform_facts.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <ctime>

namespace quorvex::platform {

std::optional<LocalDateTime> local_date_time_at(std::chrono::system_clock::time_point instant) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(instant);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return std::nullopt;
  return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday,
                       local.tm_hour,        local.tm_min,     local.tm_gmtoff};
}

HostPlatformFacts read_host_platform_facts() {
  HostPlatformFacts facts;
  struct utsname names {};
  if (uname(&names) == 0) facts.machine = names.machine;
  facts.bash_present = access("/bin/bash", X_OK) == 0;
  facts.today = local_date_time_at(std::chrono::system_clock::now());
  return facts;
}

}  // namespace quorvex::platform
