// The data folder's lock and the claim a start makes on it, within one
// process: a second open of the lock file stands for a second process (flock
// locks belong to the open file, not the process).
#include "app/single_instance.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "plugins/deep_link/instance_channel.h"
#include "plugins/deep_link/received_links.h"
#include "ports/data_dirs.h"
#include "testing/file_text.h"
#include "testing/folder_snapshot.h"
#include "testing/temp_dir.h"

namespace quorvex::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using plugins::deep_link::DeepLinkListener;

using Received = quorvex::testing::ReceivedLinks;

std::unique_ptr<InstanceLock> acquired(const fs::path& file) {
  auto lock = InstanceLock::try_acquire(file);
  EXPECT_TRUE(lock.ok()) << lock.error();
  return lock.ok() ? std::move(lock).value() : nullptr;
}

TEST(InstanceLock, OneHolderAtATimeAndFreeAgainWhenReleased) {
  testing::TempDir temp;
  const fs::path file = temp.path() / "data" / "Quorvex" / "instance.lock";
  auto first = acquired(file);
  ASSERT_NE(first, nullptr) << "the folder and the file are made when missing";
  EXPECT_EQ(testing::mode_of(file), 0600u);
  EXPECT_EQ(first->path(), file);

  const auto before = testing::snapshot_folder(temp.path());
  EXPECT_EQ(acquired(file), nullptr);
  EXPECT_EQ(acquired(file), nullptr);
  EXPECT_EQ(testing::snapshot_changes(before, testing::snapshot_folder(temp.path())), "")
      << "a refused try writes nothing";

  first.reset();
  EXPECT_NE(acquired(file), nullptr);
}

TEST(InstanceLock, FailsWhereNoLockCanBeTried) {
  testing::TempDir temp;
  { std::ofstream(temp.path() / "file") << "x"; }
  fs::create_symlink(temp.path() / "elsewhere.lock", temp.path() / "linked.lock");
  for (const fs::path& file : {temp.path() / "file" / "instance.lock", temp.path() / "linked.lock"}) {
    auto lock = InstanceLock::try_acquire(file);
    EXPECT_FALSE(lock.ok()) << file;
  }
  EXPECT_FALSE(fs::exists(temp.path() / "elsewhere.lock")) << "a link is never followed";
}

// A program the instance starts must not keep the lock once the instance is gone.
TEST(InstanceLock, ProgramsStartedByTheHolderDoNotInheritIt) {
  testing::TempDir temp;
  const fs::path file = temp.path() / "instance.lock";
  auto lock = acquired(file);
  ASSERT_NE(lock, nullptr);
  // The pipe's write end closes when the child has started its program.
  int started[2];
  ASSERT_EQ(::pipe2(started, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(started[1]);
  char byte = 0;
  while (::read(started[0], &byte, 1) < 0 && errno == EINTR) {
  }
  ::close(started[0]);
  lock.reset();
  auto next = InstanceLock::try_acquire(file);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_TRUE(next.ok()) << next.error();
  EXPECT_NE(*next, nullptr) << "the started program still holds the lock";
}

TEST(InstanceSocket, OnePerDataFolder) {
  testing::TempDir temp;
  const fs::path data = temp.path() / "data" / "Quorvex";
  fs::create_directories(data);
  fs::create_directory_symlink(temp.path() / "data", temp.path() / "linked");
  const fs::path run = "/run/user/1000";

  const fs::path socket = deep_link_socket_for(data, run);
  EXPECT_EQ(socket.parent_path(), run / "quorvex");
  const std::string name = socket.filename().string();
  EXPECT_EQ(name.rfind("deep-link-", 0), 0u) << name;
  EXPECT_EQ(name.size(), std::string("deep-link-0123456789abcdef.sock").size()) << name;
  EXPECT_LT(socket.string().size(), 108u) << "fits a socket address";

  // Every spelling of the folder gives the same socket.
  for (const fs::path& same : {data / "", data / "." / "", temp.path() / "data" / ".." / "data" / "Quorvex",
                               temp.path() / "linked" / "Quorvex"}) {
    EXPECT_EQ(deep_link_socket_for(same, run), socket) << same;
  }
  // Other folders, existing or not yet, give others.
  for (const fs::path& other : {temp.path() / "data" / "Other", temp.path() / "home2" / "data" / "Quorvex"}) {
    EXPECT_NE(deep_link_socket_for(other, run), socket) << other;
  }
  // Without a runtime folder the socket lives in the data folder.
  EXPECT_EQ(deep_link_socket_for(data, std::nullopt), data / "ipc" / "deep-link.sock");
}

TEST(InstancePaths, FollowTheDataFolder) {
  ports::EnvironmentVariables variables;
  variables.values = {{"XDG_DATA_HOME", "/x/data"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}};
  auto paths = instance_paths_for(start_environment_from(variables));
  ASSERT_TRUE(paths.ok()) << paths.error();
  EXPECT_EQ(paths->data_dir, "/x/data/Quorvex");
  EXPECT_EQ(paths->lock_file, "/x/data/Quorvex/instance.lock");
  EXPECT_EQ(paths->deep_link_socket, deep_link_socket_for("/x/data/Quorvex", fs::path("/run/user/1000")));

  variables.values["XDG_RUNTIME_DIR"] = "relative/run";
  paths = instance_paths_for(start_environment_from(variables));
  ASSERT_TRUE(paths.ok()) << paths.error();
  EXPECT_EQ(paths->deep_link_socket, "/x/data/Quorvex/ipc/deep-link.sock");

  variables.values.erase("XDG_DATA_HOME");
  EXPECT_EQ(instance_paths_for(start_environment_from(variables)).error(),
            "the application data folder is unknown: environment variable not found");
}

class InstanceClaimTest : public ::testing::Test {
 protected:
  InstancePaths paths() const {
    const fs::path data = temp.path() / "data" / "Quorvex";
    return {data, data / "instance.lock", temp.path() / "run" / "deep-link.sock"};
  }
  testing::TempDir temp;
};

TEST_F(InstanceClaimTest, TheFirstStartBecomesTheInstance) {
  auto claim = claim_instance(paths(), {"quorvex://ignored-here"}, 0ms);
  ASSERT_NE(claim.lock, nullptr);
  EXPECT_EQ(claim.lock->path(), paths().lock_file);
}

TEST_F(InstanceClaimTest, ALaterStartWithoutLinksEndsAndWritesNothing) {
  auto first = claim_instance(paths(), {});
  ASSERT_NE(first.lock, nullptr);
  const auto before = testing::snapshot_folder(temp.path());
  auto second = claim_instance(paths(), {}, 5s);  // nothing to hand: no waiting at all
  EXPECT_EQ(second.lock, nullptr);
  EXPECT_EQ(second.exit_code, kNotTheInstanceExitCode);
  EXPECT_EQ(testing::snapshot_changes(before, testing::snapshot_folder(temp.path())), "");
}

TEST_F(InstanceClaimTest, ALaterStartHandsItsLinksToTheInstance) {
  auto first = claim_instance(paths(), {});
  ASSERT_NE(first.lock, nullptr);
  Received received;
  auto listener = DeepLinkListener::start(paths().deep_link_socket, {"quorvex"}, received.handler());
  ASSERT_TRUE(listener.ok()) << listener.error();
  const auto before = testing::snapshot_folder(temp.path());

  auto second = claim_instance(paths(), {"quorvex://open?x=1", "quorvex://b"});
  EXPECT_EQ(second.lock, nullptr);
  EXPECT_EQ(second.exit_code, 0);
  auto batches = received.wait_for(1);
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0], (std::vector<std::string>{"quorvex://open?x=1", "quorvex://b"}));
  EXPECT_EQ(testing::snapshot_changes(before, testing::snapshot_folder(temp.path())), "");
}

TEST_F(InstanceClaimTest, LinksNobodyTakesEndTheStartWithItsCode) {
  auto first = claim_instance(paths(), {});
  ASSERT_NE(first.lock, nullptr);
  const auto before = testing::snapshot_folder(temp.path());
  auto second = claim_instance(paths(), {"quorvex://open"}, 300ms);
  EXPECT_EQ(second.lock, nullptr);
  EXPECT_EQ(second.exit_code, kNotTheInstanceExitCode);
  EXPECT_EQ(testing::snapshot_changes(before, testing::snapshot_folder(temp.path())), "");
}

TEST_F(InstanceClaimTest, AStartWaitingToHandOverTakesThePlaceOfAnInstanceThatEnds) {
  auto first = claim_instance(paths(), {});
  ASSERT_NE(first.lock, nullptr);
  std::thread ending([&first] {
    std::this_thread::sleep_for(200ms);
    first.lock.reset();
  });
  auto second = claim_instance(paths(), {"quorvex://open"}, 20s);
  ending.join();
  EXPECT_NE(second.lock, nullptr);
}

TEST_F(InstanceClaimTest, AFolderWhereNoLockCanBeTakenEndsTheStart) {
  fs::create_directories(temp.path() / "data");
  { std::ofstream(temp.path() / "data" / "Quorvex") << "a file, not a folder"; }
  auto claim = claim_instance(paths(), {});
  EXPECT_EQ(claim.lock, nullptr);
  EXPECT_EQ(claim.exit_code, kNotTheInstanceExitCode);
}

}  // namespace
}  // namespace quorvex::app
