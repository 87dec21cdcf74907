// A writer killed with SIGKILL at random moments must leave a store that opens,
// passes the integrity check and holds every turn whose write had returned, each
// one whole (a turn and all its raw events, or nothing of it).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "brain/brain_open.h"
#include "brain/history_stores.h"
#include "brain/turn_upsert.h"
#include "paths/brain_paths.h"
#include "sqlite/sqlite.h"
#include "testing/brain_turn_fixture.h"
#include "testing/own_binary_child.h"
#include "testing/temp_dir.h"

namespace quorvex::brain {
namespace {

constexpr char kStoreVariable[] = "QUORVEX_CRASH_WRITER_STORE";
constexpr char kStartVariable[] = "QUORVEX_CRASH_WRITER_START";
constexpr char kThreadId[] = "thread-crash";
constexpr int kToolCallsPerTurn = 2;
constexpr std::int64_t kEventsPerTurn = 2 + 2 * kToolCallsPerTurn;

// The child side: started by the test below as a fresh process of this binary.
// It writes turns until it is killed and says "stored N" after each returned write.
TEST(BrainCrash, DISABLED_WriterChild) {
  const char* store = std::getenv(kStoreVariable);
  const char* start = std::getenv(kStartVariable);
  ASSERT_NE(store, nullptr);
  ASSERT_NE(start, nullptr);
  // One store object for the life of the writer, as the application keeps it.
  HistoryStores stores;
  auto opened = stores.open(store);
  ASSERT_TRUE(opened.ok()) << opened.error();
  for (std::int64_t index = std::atoll(start);; ++index) {
    auto stored = upsert_brain_turn(**opened, kThreadId, testing::sample_tool_turn(index, kToolCallsPerTurn));
    if (!stored) {
      std::fprintf(stderr, "write failed: %s\n", stored.error().c_str());
      std::_Exit(3);
    }
    std::printf("stored %lld\n", static_cast<long long>(index));
    std::fflush(stdout);
  }
}

struct Writer {
  pid_t pid = -1;
  int out = -1;
};

Writer start_writer(const std::filesystem::path& store, std::int64_t first_index) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    ::setenv(kStoreVariable, store.c_str(), 1);
    ::setenv(kStartVariable, std::to_string(first_index).c_str(), 1);
    for (const char* variable : testing::kGtestRunVariables) ::unsetenv(variable);
    ::execl("/proc/self/exe", "quorvex_tests", "--gtest_filter=BrainCrash.DISABLED_WriterChild",
            "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  ::close(pipe_fds[1]);
  return {pid, pipe_fds[0]};
}

// Reads the child's acknowledgements into `acknowledged`. Stops once `wanted`
// new ones arrived (wanted < 0: until end of output) or after 30 s.
void read_acknowledgements(int fd, std::string& pending, std::set<std::int64_t>& acknowledged, int wanted) {
  int seen = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (wanted < 0 || seen < wanted) {
    if (std::chrono::steady_clock::now() > give_up) return;
    pollfd poll_fd{fd, POLLIN, 0};
    if (::poll(&poll_fd, 1, 1000) <= 0) continue;
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) return;
    pending.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      const std::string line = pending.substr(0, end);
      if (line.rfind("stored ", 0) != 0) continue;
      acknowledged.insert(std::atoll(line.c_str() + 7));
      ++seen;
    }
  }
}

TEST(BrainCrash, KilledWriterLeavesEveryAcknowledgedTurnWhole) {
  testing::TempDir dir;
  const auto store = dir.path() / std::string(paths::kBrainFileName);
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);

  std::set<std::int64_t> acknowledged;
  std::int64_t next_index = 0;
  for (int round = 0; round < 8; ++round) {
    Writer writer = start_writer(store, next_index);
    ASSERT_GT(writer.pid, 0);
    std::string pending;
    read_acknowledgements(writer.out, pending, acknowledged,
                          std::uniform_int_distribution<int>(0, 30)(random));
    // Land the kill anywhere inside a write, not only between two.
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 4000)(random)));
    ::kill(writer.pid, SIGKILL);
    read_acknowledgements(writer.out, pending, acknowledged, -1);
    ::close(writer.out);
    int status = 0;
    ::waitpid(writer.pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;
    next_index = acknowledged.empty() ? next_index + 1 : *acknowledged.rbegin() + 1;
  }
  ASSERT_FALSE(acknowledged.empty());

  // Opened without vetting: a damaged file must fail the check here, not be set aside.
  auto connection = open_brain_connection(store);
  ASSERT_TRUE(connection) << connection.error();
  auto check = connection->prepare("PRAGMA integrity_check");
  ASSERT_TRUE(check);
  ASSERT_TRUE(check->step().value_or(false));
  EXPECT_EQ(check->column_text(0), "ok");

  auto turn = connection->prepare("SELECT COUNT(*) FROM turns WHERE id = ? AND thread_id = ?");
  ASSERT_TRUE(turn);
  for (std::int64_t index : acknowledged) {
    turn->reset();
    ASSERT_TRUE(turn->bind(1, testing::sample_turn_id(index)));
    ASSERT_TRUE(turn->bind(2, std::string(kThreadId)));
    ASSERT_TRUE(turn->step().value_or(false));
    EXPECT_EQ(turn->column_int64(0), 1) << "acknowledged turn " << index << " is missing";
  }
  // Whatever is stored is whole, including a turn whose write was cut off.
  auto partial = connection->query_int(
      "SELECT COUNT(*) FROM turns WHERE (SELECT COUNT(*) FROM raw_events WHERE raw_events.turn_id = turns.id) != " +
      std::to_string(kEventsPerTurn));
  ASSERT_TRUE(partial) << partial.error();
  EXPECT_EQ(*partial, 0);
  auto threads = connection->query_int("SELECT COUNT(*) FROM threads");
  ASSERT_TRUE(threads);
  EXPECT_EQ(*threads, 1);
}

}  // namespace
}  // namespace quorvex::brain
