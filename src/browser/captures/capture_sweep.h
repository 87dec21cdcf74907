#pragma once
// The janitor of the screenshots folder: deletes captures older than 48 hours, and says how long to
// wait until the next sweep (daily, at 04:00 local time).

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string_view>

#include "support/result.h"

namespace quorvex::browser {

class AgentBrowserProcess;

inline constexpr std::chrono::seconds kCaptureRetention{172'800};

// Whether a folder entry's name is one the browser tool gives its captures: "capture_*.jpg".
bool is_capture_file_name(std::string_view name);

// Deletes, in the captures folder (created when missing), every regular file named "capture_*.jpg"
// whose last write is strictly older than `now` minus 48 hours (a capture's preview, "capture_*.preview.jpg",
// goes at the same age); gives how many captures it deleted, their previews not counted. Folders,
// links, other names and newer files stay. Errors: those of agent_data_dir and browser_captures_dir,
// "Could not read browser captures: ", "Could not read browser capture entry: ", "Could not delete
// expired capture <path>: ". Blocking.
Result<std::uint32_t> sweep_browser_captures(const AgentBrowserProcess& process,
                                             std::chrono::system_clock::time_point now);
Result<std::uint32_t> sweep_browser_captures(const AgentBrowserProcess& process);

// The wait from `now` until the next 04:00:00 local time (today's when it is earlier than 04:00,
// else tomorrow's); at least one second; an hour when the target cannot be placed.
std::chrono::seconds next_capture_sweep_delay(std::chrono::system_clock::time_point now);
std::chrono::seconds next_capture_sweep_delay();

}  // namespace quorvex::browser
