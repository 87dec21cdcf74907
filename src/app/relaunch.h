#pragma once
// Starting the application again when the page asks for it (the process plugin's restart, after an
// update was installed): once the app has ended as at any exit (its windows' state and the user's
// work kept, its stores closed) and the data folder's lock is let go, the program every start of the
// app names (the launcher, as the desktop entry starts it: program_to_start in cli_shim.h) runs in
// place of this process, with the arguments this process was started with and its environment.
// The program is named at start: an update installed later replaced the file behind that name.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/result.h"

namespace quorvex::app {

struct Relaunch {
  std::optional<std::filesystem::path> program;  // none when the running executable could not be found
  std::vector<std::string> args;                 // without the program's own path
};

// The relaunch of a start with these arguments, named now.
Relaunch relaunch_as_started(std::vector<std::string> args);

// Whether the program is there to be started: the error names it and says why not.
Status relaunch_possible(const Relaunch& relaunch);

// Runs the program in place of this process, with what standard output and standard error buffered written first. Returns only
// when it could not be started; then the error names it and says why. Every open descriptor but the
// standard streams is closed in the new program.
Status relaunch_in_place(const Relaunch& relaunch);

}  // namespace quorvex::app
