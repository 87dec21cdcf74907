#include "browser/launch/started_child.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/child_process.h"
#include "support/os_error.h"

namespace quorvex::browser {

namespace {
constexpr std::chrono::milliseconds kStopGrace{3000};
}

Result<std::unique_ptr<AgentBrowserProcess::StartedChild>> AgentBrowserProcess::StartedChild::start(
    const std::filesystem::path& program, const std::vector<std::string>& args) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    return Err("Could not start the agent browser: " + os_err(errno).message);
  }
  platform::UniqueFd ours(pair[0]);
  platform::UniqueFd theirs(pair[1]);
  platform::ChildSpawnRequest request;
  request.argv.push_back(program.string());
  request.argv.insert(request.argv.end(), args.begin(), args.end());
  request.output_file = "/dev/null";
  request.error_file = "/dev/null";
  // The browser reads its commands on descriptor 3 and writes its messages on 4: both are its end.
  request.numbered_fds = {theirs.get(), theirs.get()};
  // The browser and its helpers end with this process, also when it is killed.
  request.contain_process_tree = true;
  auto spawned = platform::ChildProcess::spawn(request);
  if (!spawned) return Err("Could not start the agent browser: " + spawned.error());
  auto started = std::make_unique<StartedChild>();
  started->child = std::move(spawned->first);
  started->devtools_socket = ::fcntl(ours.get(), F_DUPFD_CLOEXEC, 0);
  if (started->devtools_socket < 0) return Err("Could not start the agent browser: " + os_err(errno).message);
  return started;
}

AgentBrowserProcess::StartedChild::~StartedChild() {
  if (devtools_socket >= 0) ::close(devtools_socket);
}

std::uint32_t AgentBrowserProcess::StartedChild::pid() const { return static_cast<std::uint32_t>(child->pid()); }

bool AgentBrowserProcess::StartedChild::ended() {
  auto waited = child->try_wait();
  return !waited || waited->has_value();
}

void AgentBrowserProcess::StartedChild::stop() {
  child->stop_group(kStopGrace);
  (void)child->try_wait();
}

int AgentBrowserProcess::StartedChild::take_devtools_socket() { return std::exchange(devtools_socket, -1); }

}  // namespace quorvex::browser
