#include "browser/launch/started_child.h"

#include "platform/child_process.h"

namespace quorvex::browser {

namespace {
constexpr std::chrono::milliseconds kStopGrace{3000};
}

Result<std::unique_ptr<AgentBrowserProcess::StartedChild>> AgentBrowserProcess::StartedChild::start(
    const std::filesystem::path& program, const std::vector<std::string>& args) {
  platform::ChildSpawnRequest request;
  request.argv.push_back(program.string());
  request.argv.insert(request.argv.end(), args.begin(), args.end());
  request.output_file = "/dev/null";
  request.error_file = "/dev/null";
  // The browser and its helpers end with this process, also when it is killed.
  request.contain_process_tree = true;
  auto spawned = platform::ChildProcess::spawn(request);
  if (!spawned) return Err("Could not start the agent browser: " + spawned.error());
  auto started = std::make_unique<StartedChild>();
  started->child = std::move(spawned->first);
  return started;
}

AgentBrowserProcess::StartedChild::~StartedChild() = default;

std::uint32_t AgentBrowserProcess::StartedChild::pid() const { return static_cast<std::uint32_t>(child->pid()); }

bool AgentBrowserProcess::StartedChild::ended() {
  auto waited = child->try_wait();
  return !waited || waited->has_value();
}

void AgentBrowserProcess::StartedChild::stop() {
  child->stop_group(kStopGrace);
  (void)child->try_wait();
}

}  // namespace quorvex::browser
