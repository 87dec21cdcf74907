#pragma once
// Starting the application again when the page asked for it (the process
// plugin's restart, after an update was installed): the executable named as it
// was at start (an installed update replaced the file behind that name) runs in
// place of this process, with the same arguments and environment.

#include <filesystem>
#include <string>
#include <vector>

#include "support/result.h"

namespace quorvex::app {

// Returns only when the executable could not be started; then the error says why.
// Every open descriptor but the standard streams is closed in the new program.
Status relaunch_in_place(const std::filesystem::path& executable, const std::vector<std::string>& args);

}  // namespace quorvex::app
