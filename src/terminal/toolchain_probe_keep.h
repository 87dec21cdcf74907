#pragma once
// The answers of toolchain version probes, kept while what they ran stands as it stood: a probe of the
// same name, found at the same path on the same search path with the same folders agent-writable and run
// with the same jail settings, answers as the last one did while the program's file (and the file a link
// there leads to) keeps its inode, size and times. A program replaced on disk, or any of the rest changed,
// is probed again; only answers that read a version are kept, only once the program's times have
// settled, and only of a program that runs as itself (a version manager's shim chooses its version from
// files the stamp does not see, and is probed every time). Safe from any thread.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "system/program_stamp.h"
#include "terminal/toolchain_detection.h"

namespace quorvex::terminal {

// What one probe asked: the name looked up, the search path and writable folders it was looked up with,
// the jail it ran in, and the program found.
struct ToolchainProbeQuestion {
  std::string name;
  std::string search_path;
  std::vector<std::filesystem::path> agent_writable;
  ProbeRunSettings settings;
  std::filesystem::path program;
  bool operator==(const ToolchainProbeQuestion&) const = default;
};

class ToolchainProbeKeep {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  // `now` tells when a program's times have settled (the system's clock unless given).
  explicit ToolchainProbeKeep(Clock now = {}) : now_(std::move(now)) {}

  // How the program's file stands now.
  system::ProgramStamp stamp(const std::filesystem::path& program) const;
  // The answer kept for the question, when the program's file stands as `stamp` says it stood then.
  std::optional<ToolchainProbe> find(const ToolchainProbeQuestion& question, const system::ProgramStamp& stamp);
  // Keeps the answer (a settled stamp of a program that runs as itself only), in place of the one kept for the same question.
  void keep(ToolchainProbeQuestion question, system::ProgramStamp stamp, ToolchainProbe answer);

 private:
  struct Kept {
    ToolchainProbeQuestion question;
    system::ProgramStamp stamp;
    ToolchainProbe answer;
  };
  // The newest first; the oldest let go past this many (a few names for each chat's bindings).
  static constexpr std::size_t kKeptAnswers = 64;
  Clock now_;
  std::mutex mutex_;
  std::list<Kept> kept_;
};

}  // namespace quorvex::terminal
