#pragma once
// What a turn's prompt says about this machine beyond its platform name: the processor, whether bash is
// there beside /bin/sh, and the local date and time with its offset from UTC. Read from the running system
// by whoever starts a turn; the prompt builders take the record as it is.

#include <chrono>
#include <optional>
#include <string>

namespace quorvex::platform {

// A local date and time with its offset from UTC.
struct LocalDateTime {
  int year = 1970;
  int month = 1;                // 1 to 12
  int day = 1;                  // 1 to 31
  int weekday = 4;              // 0 Sunday to 6 Saturday
  int hour = 0;
  int minute = 0;
  long utc_offset_seconds = 0;  // east of UTC positive
};

struct HostPlatformFacts {
  std::string machine;                 // the processor ("x86_64", "aarch64"); empty when unknown
  bool bash_present = false;           // /bin/bash can be run
  std::optional<LocalDateTime> today;  // when the facts were read; nothing when the local time could not be read
};

// The local date and time at that instant in the system's time zone (localtime_r and its tm_gmtoff);
// nothing when it cannot be read.
std::optional<LocalDateTime> local_date_time_at(std::chrono::system_clock::time_point instant);

// Reads the facts now: uname's machine, access("/bin/bash", X_OK) and the local date and time.
HostPlatformFacts read_host_platform_facts();

}  // namespace quorvex::platform
