#pragma once
// The system calls a jailed command may not make, as a seccomp filter (classic BPF) the kernel
// applies to it and everything it starts:
//  - the kernel's key management (keyctl, add_key, request_key): every keyring of the user (the user
//    keyring, the persistent one where Kerberos may keep tickets, the session's) stays out of reach,
//    whatever the command links or asks for; the call fails with EPERM, as container runtimes have it;
//  - setting the setuid or setgid bit (chmod, fchmod, fchmodat, fchmodat2, and creating a file with
//    either bit: open, openat, creat, mknod, mknodat): EPERM, so no command leaves a file that runs
//    as the user for whoever can reach the folder. openat2, whose mode the filter cannot see, and
//    io_uring, whose operations pass no filter, answer ENOSYS (callers fall back to the plain calls).
// On x86-64 the 32-bit calls are filtered alike and x32 calls refused; on another architecture a
// foreign calling convention is refused (ENOSYS). Where the architecture is neither x86-64 nor
// AArch64 there is no filter.

#include <linux/filter.h>

#include <vector>

#include "platform/child_process.h"
#include "support/result.h"

namespace quorvex::platform {

// The filter's program; empty where the architecture has none.
const std::vector<sock_filter>& jail_syscall_filter();

// A descriptor (close-on-exec, at its start) that reads as the program: what bubblewrap's
// `--seccomp` option loads. An empty descriptor where there is no filter.
Result<UniqueFd> jail_syscall_filter_source();

}  // namespace quorvex::platform
