#pragma once
// How a program's file stands, to tell a program replaced on disk from the one that was there: an answer
// the app keeps of a program (where it lies, what its version probe said) holds while the stamp is the
// same.

#include <chrono>
#include <filesystem>
#include <string>

namespace quorvex::system {

struct ProgramStamp {
  // The file's kind, inode, size and modification and status-change times; where a link stands there,
  // then the real path it leads to and that file's. Empty when nothing is there.
  std::string text;
  // Every time it holds is older than two seconds: a file changed more recently may change again within
  // the same tick of the file system's clock, its times as they were, and its stamp then does not tell
  // it apart.
  bool settled = false;
  // The file is a program of its own, as its name says: a compiled executable (not a script) whose real
  // file's name, and every other name it has in its folder, holds the name it is found by (`python3`
  // leading to `python3.11`, `node` beside `nodejs`; not `rustc` leading to `rustup`, nor `rustc` beside
  // `cargo` on one file). A version manager's shim or proxy is none of these:
  // it chooses what it runs from files of its own (a project's version file, its settings), which the
  // stamp does not see.
  bool runs_as_itself = false;
  bool operator==(const ProgramStamp&) const = default;
};

ProgramStamp program_stamp(const std::filesystem::path& path,
                           std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace quorvex::system
