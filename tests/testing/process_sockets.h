#pragma once
// What the tests see of other processes from outside, as any local process could: the processes
// whose command line names a folder, and the TCP ports they listen on.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::testing {

// The ids of the processes whose command line holds both texts.
std::vector<std::string> processes_whose_command_line_holds(std::string_view text, std::string_view also);

// "<pid> <local address as /proc lists it>" for each TCP socket in the LISTEN state that one of
// the processes holds (its descriptors matched against its network namespace's tables).
std::vector<std::string> listening_tcp_sockets_of(const std::vector<std::string>& pids);

}  // namespace quorvex::testing
