#pragma once
// What the host environment block says about this machine beyond its platform name: the processor, whether
// bash is there beside /bin/sh, and today's local date with its offset from UTC. The prompt builders take
// the record as it is; `read_host_platform_facts` fills it from the running system for whoever starts a turn.

#include <optional>
#include <string>

namespace quorvex::turn {

struct LocalDate {
  int year = 0;
  int month = 0;                // 1 to 12
  int day = 0;                  // 1 to 31
  long utc_offset_seconds = 0;  // east of UTC positive
};

struct HostPlatformFacts {
  std::string machine;             // the processor ("x86_64", "aarch64"); empty when unknown
  bool bash_present = false;       // /bin/bash can be run
  std::optional<LocalDate> today;  // nothing when the local time could not be read
};

// Reads the facts now: uname's machine, access("/bin/bash", X_OK), localtime_r of the current time and its
// tm_gmtoff.
HostPlatformFacts read_host_platform_facts();

}  // namespace quorvex::turn
