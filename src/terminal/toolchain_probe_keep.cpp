#include "terminal/toolchain_probe_keep.h"

#include <utility>

namespace quorvex::terminal {

system::ProgramStamp ToolchainProbeKeep::stamp(const std::filesystem::path& program) const {
  return system::program_stamp(program, now_ ? now_() : std::chrono::system_clock::now());
}

std::optional<ToolchainProbe> ToolchainProbeKeep::find(const ToolchainProbeQuestion& question,
                                                       const system::ProgramStamp& stamp) {
  std::lock_guard lock(mutex_);
  for (auto each = kept_.begin(); each != kept_.end(); ++each) {
    if (each->question != question) continue;
    if (each->stamp != stamp) return std::nullopt;
    kept_.splice(kept_.begin(), kept_, each);
    return kept_.front().answer;
  }
  return std::nullopt;
}

void ToolchainProbeKeep::keep(ToolchainProbeQuestion question, system::ProgramStamp stamp, ToolchainProbe answer) {
  std::lock_guard lock(mutex_);
  std::erase_if(kept_, [&](const Kept& each) { return each.question == question; });
  if (!stamp.settled || !stamp.runs_as_itself || stamp.text.empty()) return;
  kept_.push_front(Kept{std::move(question), std::move(stamp), std::move(answer)});
  while (kept_.size() > kKeptAnswers) kept_.pop_back();
}

}  // namespace quorvex::terminal
