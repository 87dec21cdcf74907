#include "turn/prompt/host_platform_facts.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <ctime>

namespace quorvex::turn {

HostPlatformFacts read_host_platform_facts() {
  HostPlatformFacts facts;
  struct utsname names {};
  if (uname(&names) == 0) facts.machine = names.machine;
  facts.bash_present = access("/bin/bash", X_OK) == 0;
  const std::time_t now = std::time(nullptr);
  struct tm local {};
  if (now != static_cast<std::time_t>(-1) && localtime_r(&now, &local) != nullptr) {
    facts.today = LocalDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_gmtoff};
  }
  return facts;
}

}  // namespace quorvex::turn
