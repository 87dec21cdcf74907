#include "terminal/terminal_host.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_process.h"
#include "terminal/run_result.h"
#include "terminal/session_core.h"
#include "testing/ended_process.h"
#include "testing/env_guard.h"
#include "testing/temp_dir.h"
#include "testing/process_files.h"

namespace quorvex::terminal {
namespace {

using nlohmann::json;
using std::chrono::seconds;

constexpr auto kWait = seconds(20);  // a bound on every wait; the conditions come far sooner

// True while the process exists, zombies included (the signal 0 reaches a zombie).
bool process_exists(pid_t pid) { return ::kill(pid, 0) == 0; }

// True when a process of the group runs the program `name`.
bool group_runs(pid_t group, std::string_view name) {
  for (const int member : testing::process_group_members(group)) {
    const auto stat = testing::read_process_stat(member);
    if (stat && stat->name == name) return true;
  }
  return false;
}

// The run result as the report's JSON text carries it.
json boundary_of(const BoundaryReport& report) { return json::parse(boundary_report_json(report)).at("boundary"); }

// The reports a session's callbacks were called with.
struct Published {
  std::mutex mutex;
  std::vector<std::pair<std::string, BoundaryReport>> boundaries;
  std::vector<std::pair<std::string, BoundaryReport>> completions;

  SessionCallback on_boundary() {
    return [this](const std::string& id, const BoundaryReport& report) {
      std::lock_guard lock(mutex);
      boundaries.emplace_back(id, report);
    };
  }
  SessionCallback on_completion() {
    return [this](const std::string& id, const BoundaryReport& report) {
      std::lock_guard lock(mutex);
      completions.emplace_back(id, report);
    };
  }
};

class TerminalHostTest : public ::testing::Test {
 protected:
  std::string start(std::string_view command, TerminalLaunchOptions options = {},
                    Published* published = nullptr) {
    auto started = host_.start_terminal_session(command, folder_.path(), options,
                                                published ? published->on_boundary() : SessionCallback{},
                                                published ? published->on_completion() : SessionCallback{});
    EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error());
    return started.ok() ? started.value().session_id : std::string();
  }

  // The first boundary report of the session.
  json wait_boundary(const std::string& id) {
    auto session = host_.find_session(id);
    EXPECT_TRUE(session) << id;
    if (!session) return json();
    auto report = session->boundary_slot().wait_until(std::chrono::steady_clock::now() + kWait);
    EXPECT_TRUE(report) << "no boundary for " << session->command();
    return report ? boundary_of(*report) : json();
  }

  // The completion report once its status is settled.
  json wait_completion(const std::string& id) {
    auto session = host_.find_session(id);
    EXPECT_TRUE(session) << id;
    if (!session) return json();
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (std::chrono::steady_clock::now() < deadline) {
      auto report = session->completion_slot().wait_until(deadline);
      if (!report) break;
      json boundary = boundary_of(*report);
      if (boundary.at("status") != "running" && boundary.at("status") != "blocked_for_input") return boundary;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "no completion for " << session->command() << "; status " << session->status()
                  << ", slot closed " << session->completion_slot().closed() << ", output ["
                  << session->output_text() << "]";
    return json();
  }

  testing::TempDir folder_;
  TerminalHost host_;
};

TEST_F(TerminalHostTest, AFinishedCommandPublishesOneReportAsBoundaryAndCompletion) {
  Published published;
  const std::string id = start("printf 'hello\\n'", {}, &published);
  const std::string other = start("true");
  EXPECT_TRUE(id.starts_with("desktoppty_"));
  EXPECT_EQ(id.size(), 43u);
  EXPECT_NE(id, other);
  for (const char c : id.substr(11)) EXPECT_TRUE(std::isxdigit(c) && !std::isupper(c)) << id;

  const json boundary = wait_boundary(id);
  EXPECT_EQ(boundary.at("status"), "completed");
  EXPECT_EQ(boundary.at("reason"), "process_exited");
  EXPECT_EQ(boundary.at("exitCode"), 0);
  EXPECT_EQ(boundary.at("recentOutput"), "hello\n");
  EXPECT_EQ(boundary.at("sessionId"), id);
  EXPECT_EQ(boundary.at("intent"), "terminal_command");
  EXPECT_EQ(boundary.at("stdinPolicy"), "closed");
  EXPECT_EQ(boundary.at("spawnModality"), "pipe_finite");
  EXPECT_EQ(boundary.at("cwd"), folder_.path().string());
  EXPECT_TRUE(boundary.at("pid").is_number());

  auto session = host_.find_session(id);
  ASSERT_TRUE(session->completion_slot().wait_closed_until(std::chrono::steady_clock::now() + kWait));
  EXPECT_FALSE(process_exists(static_cast<pid_t>(*session->pid())));  // reaped though nobody read it
  std::lock_guard lock(published.mutex);
  ASSERT_EQ(published.boundaries.size(), 1u);
  ASSERT_EQ(published.completions.size(), 1u);
  EXPECT_EQ(published.boundaries[0].first, id);
  EXPECT_EQ(published.boundaries[0].second, published.completions[0].second);
  EXPECT_EQ(*session->completion_slot().value(), published.completions[0].second);
  EXPECT_TRUE(json::parse(boundary_report_json(published.boundaries[0].second))
                  .at("text")
                  .get<std::string>()
                  .starts_with("Terminal Command Receipt"));
}

TEST_F(TerminalHostTest, AFailingCommandIsFailedWithItsExitCodeAndReadingForgetsIt) {
  const std::string id = start("echo broken >&2; exit 2");
  const json boundary = wait_boundary(id);
  EXPECT_EQ(boundary.at("status"), "failed");
  EXPECT_EQ(boundary.at("exitCode"), 2);
  EXPECT_EQ(boundary.at("recentOutput"), "broken\n");

  auto polled = host_.poll_terminal_session(id);
  ASSERT_TRUE(polled.ok());
  ASSERT_TRUE(polled.value().has_value());
  EXPECT_EQ(boundary_of(*polled.value()).at("status"), "failed");

  auto read = host_.read_terminal_session(id);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(boundary_of(read.value()).at("exitCode"), 2);
  auto again = host_.read_terminal_session(id);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "Terminal session was not found.");
}

TEST_F(TerminalHostTest, AReportHoldsTheTextsItsJsonTextCarries) {
  // A byte that is not UTF-8 in the command line and in the output.
  const std::string id = start("printf 'a\\377b\\n' # \xff");
  EXPECT_EQ(wait_completion(id).at("status"), "completed");
  auto read = host_.read_terminal_session(id);
  ASSERT_TRUE(read.ok());
  const BoundaryReport& report = read.value();
  EXPECT_NE(report.event.command.find("# \xEF\xBF\xBD"), std::string::npos);
  const json packet = json::parse(boundary_report_json(report));
  EXPECT_EQ(packet.at("text"), report.text);
  const json& boundary = packet.at("boundary");
  EXPECT_EQ(boundary.at("command"), report.event.command);
  EXPECT_EQ(boundary.at("recentOutput"), report.event.recent_output);
  EXPECT_EQ(boundary.at("cwd"), report.event.cwd);
  EXPECT_EQ(boundary.at("exitCode"), 0);
  EXPECT_EQ(report.event.exit_code, 0);
  EXPECT_EQ(boundary.at("pid"), *report.event.pid);
}

TEST_F(TerminalHostTest, PollingARunningSessionGivesNothingAndReadingKeepsALiveOne) {
  const std::string id = start("sleep 300");
  auto polled = host_.poll_terminal_session(id);
  ASSERT_TRUE(polled.ok());
  EXPECT_FALSE(polled.value().has_value());
  auto read = host_.read_terminal_session(id);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(boundary_of(read.value()).at("status"), "running");
  EXPECT_EQ(boundary_of(read.value()).at("reason"), "running_boundary_timeout");
  EXPECT_TRUE(host_.find_session(id));
  auto snapshot = host_.terminal_session_snapshot(id);
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->status, "running");
}

TEST_F(TerminalHostTest, UnknownSessionsAreNotFound) {
  EXPECT_EQ(host_.stop_session("desktoppty_missing", std::nullopt).error(),
            "Terminal session was not found.");
  EXPECT_EQ(host_.send_terminal_input("desktoppty_missing", "x", std::nullopt).error(),
            "Terminal session was not found.");
  EXPECT_EQ(host_.poll_terminal_session("desktoppty_missing").error(), "Terminal session was not found.");
  EXPECT_EQ(host_.read_terminal_session("desktoppty_missing").error(), "Terminal session was not found.");
  EXPECT_EQ(host_.stop_terminal_session("   ", std::nullopt).error(), "Terminal session id is empty.");
  EXPECT_FALSE(host_.take_new_terminal_output("desktoppty_missing"));
  EXPECT_FALSE(host_.terminal_session_snapshot("desktoppty_missing"));
  EXPECT_FALSE(host_.terminal_session_boundary("desktoppty_missing"));
}

TEST_F(TerminalHostTest, APromptBlocksForInputAndInputAnswersIt) {
  Published published;
  TerminalLaunchOptions options;
  options.use_pty = true;
  const std::string id = start("printf 'Name? '; read name; echo \"hi $name\"", options, &published);
  const json blocked = wait_boundary(id);
  EXPECT_EQ(blocked.at("status"), "blocked_for_input");
  EXPECT_EQ(blocked.at("reason"), "stdin_quiet_after_output");
  EXPECT_EQ(blocked.at("stdinPolicy"), "open");
  EXPECT_EQ(blocked.at("spawnModality"), "pty_server");

  auto answered = host_.send_terminal_input(id, "bob\n", std::nullopt);
  ASSERT_TRUE(answered.ok()) << answered.error();
  EXPECT_EQ(boundary_of(answered.value()).at("status"), "running");
  const json done = wait_completion(id);
  EXPECT_EQ(done.at("status"), "completed");
  EXPECT_NE(done.at("recentOutput").get<std::string>().find("hi bob"), std::string::npos);
}

TEST_F(TerminalHostTest, EachLaterPromptPublishesOneMoreCompletionAndTheLastCarriesTheExit) {
  Published published;
  TerminalLaunchOptions options;
  options.use_pty = true;
  options.chat_id = "chat-a";
  const std::string id = start("printf 'first? '; read a; printf 'second? '; read b; echo \"$a-$b\"; exit 3",
                               options, &published);
  EXPECT_EQ(wait_boundary(id).at("status"), "blocked_for_input");
  EXPECT_EQ(host_.send_terminal_input(id, "1\n", "chat-b").error(),
            "Terminal session is not bound to this chat.");
  ASSERT_TRUE(host_.send_terminal_input(id, "1\n", "chat-a").ok());
  auto session = host_.find_session(id);
  auto second = session->completion_slot().wait_until(std::chrono::steady_clock::now() + kWait);
  ASSERT_TRUE(second);
  EXPECT_EQ(boundary_of(*second).at("status"), "blocked_for_input");
  EXPECT_NE(boundary_of(*second).at("recentOutput").get<std::string>().find("second?"), std::string::npos);
  ASSERT_TRUE(host_.send_terminal_input(id, "2\n", std::nullopt).ok());
  const json done = wait_completion(id);
  EXPECT_EQ(done.at("status"), "failed");
  EXPECT_EQ(done.at("exitCode"), 3);
  EXPECT_NE(done.at("recentOutput").get<std::string>().find("1-2"), std::string::npos);
  ASSERT_TRUE(session->completion_slot().wait_closed_until(std::chrono::steady_clock::now() + kWait));
  std::lock_guard lock(published.mutex);
  EXPECT_EQ(published.boundaries.size(), 1u);
  EXPECT_EQ(published.completions.size(), 2u);
}

TEST_F(TerminalHostTest, ADevServerWhoseBuildFailsIsBackgroundedWithItsErrors) {
  // A dev server's command (it names "npm run dev") that shows its address and then a compiler location.
  const std::string id = start(
      "printf 'Local: http://localhost:5173/\nsrc/App.tsx:3:7: error TS2322\n'; sleep 300 # npm run dev");
  const json boundary = wait_boundary(id);
  EXPECT_EQ(boundary.at("intent"), "run_app");
  EXPECT_EQ(boundary.at("status"), "ready_background");
  EXPECT_EQ(boundary.at("reason"), "run_app_build_failed");
  EXPECT_EQ(boundary.at("runAppBuildStatus"), "failed");
  ASSERT_EQ(boundary.at("runAppBuildErrors").size(), 1u);
  EXPECT_EQ(boundary.at("runAppBuildErrors")[0].at("path"), "src/App.tsx");
  EXPECT_EQ(boundary.at("runAppBuildErrors")[0].at("line"), 3);
  // Reading a session that runs on in the background keeps it.
  ASSERT_TRUE(host_.read_terminal_session(id).ok());
  EXPECT_TRUE(host_.find_session(id));
}

TEST_F(TerminalHostTest, ABlockedPromptIsReportedAndNeverAnsweredByTheSession) {
  // Asked to confirm automatically, the session still leaves the prompt to the caller: it cannot tell a
  // harmless prompt from one that deletes or installs something.
  TerminalLaunchOptions options;
  options.use_pty = true;
  options.auto_confirm_on_block = true;
  const std::string id =
      start("printf 'Delete everything? [Y/n] '; read answer; echo \"answered:[$answer]\"", options);
  const json blocked = wait_boundary(id);
  EXPECT_EQ(blocked.at("status"), "blocked_for_input");
  EXPECT_EQ(blocked.at("recentOutput").get<std::string>().find("answered"), std::string::npos);
  auto session = host_.find_session(id);
  EXPECT_TRUE(session->modes().auto_confirm_on_block);
  EXPECT_EQ(session->status(), "blocked_for_input");
  EXPECT_EQ(session->output_text().find("answered"), std::string::npos);
}

TEST_F(TerminalHostTest, InputIsRefusedWhenTheSessionHasNone) {
  TerminalLaunchOptions closed_pty;
  closed_pty.use_pty = true;
  closed_pty.stdin_open = false;
  for (const TerminalLaunchOptions& options : {TerminalLaunchOptions{}, closed_pty}) {
    const std::string id = start("sleep 300", options);
    auto refused = host_.send_terminal_input(id, "x\n", std::nullopt);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Terminal stdin is closed for this session.");
    EXPECT_EQ(host_.find_session(id)->status(), "running");
  }
}

TEST_F(TerminalHostTest, InputReachesTheChildExactlyAsGiven) {
  TerminalLaunchOptions options;
  options.use_pty = true;
  // Raw mode: the child sees the bytes as sent, without the terminal's line handling.
  const std::string id =
      start("stty raw -echo; printf go; dd bs=1 count=3 2>/dev/null | od -An -c; stty sane", options);
  auto session = host_.find_session(id);
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (session->output_text().find("go") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(host_.send_terminal_input(id, "ab", std::nullopt).ok());
  ASSERT_TRUE(host_.send_terminal_input(id, "c", std::nullopt).ok());
  const json done = wait_completion(id);
  EXPECT_EQ(done.at("status"), "completed");
  EXPECT_NE(done.at("recentOutput").get<std::string>().find("a   b   c"), std::string::npos)
      << done.at("recentOutput");
}

TEST_F(TerminalHostTest, CtrlCThroughTheTerminalEndsARunningCommand) {
  TerminalLaunchOptions options;
  options.use_pty = true;
  const std::string id = start("echo waiting; sleep 300", options);
  auto session = host_.find_session(id);
  // Ctrl-C is pressed once `sleep` runs: a shell that is still starting it would pass the interrupt on to
  // nobody, on any terminal.
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (!group_runs(static_cast<pid_t>(*session->pid()), "sleep") &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(host_.send_terminal_input(id, "\x03", std::nullopt).ok());
  const json done = wait_completion(id);
  EXPECT_EQ(done.at("status"), "failed");
  EXPECT_EQ(done.at("exitCode"), 130);
}

TEST_F(TerminalHostTest, StoppingEndsTheWholeProcessGroupAndPublishesTheCompletion) {
  Published published;
  TerminalLaunchOptions options;
  options.chat_id = " chat-a ";
  const std::string id = start("sleep 300 & sleep 300 & echo started; wait", options, &published);
  auto session = host_.find_session(id);
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (session->output_text().find("started") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const pid_t group = static_cast<pid_t>(*session->pid());
  ASSERT_TRUE(platform::process_group_alive(group));

  auto refused = host_.stop_session(id, "chat-b");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Terminal session is not bound to this chat.");
  EXPECT_TRUE(platform::process_group_alive(group));

  auto stopped = host_.stop_terminal_session(" " + id + " ", "chat-a");
  ASSERT_TRUE(stopped.ok()) << stopped.error();
  EXPECT_EQ(boundary_of(stopped.value()).at("status"), "stopped");
  EXPECT_EQ(boundary_of(stopped.value()).at("reason"), "stopped");
  EXPECT_FALSE(platform::process_group_alive(group));
  EXPECT_FALSE(process_exists(group));  // reaped: not even a zombie is left
  EXPECT_FALSE(host_.find_session(id));
  EXPECT_EQ(host_.stop_session(id, std::nullopt).error(), "Terminal session was not found.");
  EXPECT_TRUE(session->completion_slot().value().has_value());
  std::lock_guard lock(published.mutex);
  EXPECT_EQ(published.completions.size(), 1u);
}

// A stopped command is told with the status its stop gave it (143: ended by SIGTERM), in what the stop
// answers and in the completion its runner publishes, however the stop comes and however late the
// command's end is seen. Several stops in a row, each by both roads, so a runner that looks at the
// session between the stop's mark and the command's end is caught.
TEST_F(TerminalHostTest, AStoppedCommandIsToldWithTheExitStatusItsStopGaveIt) {
  const std::filesystem::path bound = std::filesystem::weakly_canonical(folder_.path());
  for (int round = 0; round < 6; ++round) {
    for (const bool by_folder : {false, true}) {
      Published published;
      TerminalLaunchOptions options;
      options.chat_id = "chat-a";
      options.bound_folders = {bound};
      const std::string id = start("echo started; sleep 300", options, &published);
      auto session = host_.find_session(id);
      ASSERT_TRUE(session);
      const auto deadline = std::chrono::steady_clock::now() + kWait;
      while (session->output_text().find("started") == std::string::npos &&
             std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      if (by_folder) {
        ASSERT_EQ(host_.stop_sessions_bound_to(bound, "[Stopped for the test.]"), 1u);
      } else {
        auto stopped = host_.stop_terminal_session(id, "chat-a");
        ASSERT_TRUE(stopped.ok()) << stopped.error();
        const json told = boundary_of(stopped.value());
        EXPECT_EQ(told.at("status"), "stopped");
        EXPECT_EQ(told.value("exitCode", json()), 143) << "round " << round << ": " << told.dump();
      }
      auto completion = session->completion_slot().wait_until(std::chrono::steady_clock::now() + kWait);
      ASSERT_TRUE(completion) << "round " << round;
      const json done = boundary_of(*completion);
      EXPECT_EQ(done.at("status"), "stopped");
      EXPECT_EQ(done.value("exitCode", json()), 143)
          << "round " << round << (by_folder ? " (folder)" : " (session)") << ": " << done.dump();
      EXPECT_NE(completion->text.find("exit_code: 143"), std::string::npos) << completion->text;
      std::lock_guard lock(published.mutex);
      ASSERT_EQ(published.completions.size(), 1u);
      EXPECT_EQ(boundary_of(published.completions[0].second).value("exitCode", json()), 143);
    }
  }
}

// What a command moves out of its process group (setsid) or leaves running in the background ends
// with its session, whether the session is stopped or its command ends first.
TEST_F(TerminalHostTest, WhatTheCommandStartedEndsWithItsSessionAlsoOutsideItsGroup) {
  const std::string record = std::string(testing::kRecordBackgroundProcess);
  const std::filesystem::path stopped_pid = folder_.path() / "stopped.pid";
  const std::string stopped =
      start("setsid sleep 1000 </dev/null >/dev/null 2>&1 & " + record + "stopped.pid; sleep 300");
  ASSERT_TRUE(testing::wait_recorded_process_running(stopped_pid));
  ASSERT_TRUE(host_.stop_terminal_session(stopped, std::nullopt).ok());
  EXPECT_TRUE(testing::recorded_process_ended(stopped_pid));

  const std::filesystem::path ended_pid = folder_.path() / "ended.pid";
  const std::string ended = start("setsid sleep 1000 </dev/null >/dev/null 2>&1 & " + record + "ended.pid");
  EXPECT_EQ(wait_completion(ended).at("status"), "completed");
  EXPECT_TRUE(testing::recorded_process_ended(ended_pid));
}

TEST_F(TerminalHostTest, ADevServerIsDetectedReadyAndStoppingFreesItsPort) {
  const std::string id = start("python3 -m http.server 0 --bind 127.0.0.1");
  auto session = host_.find_session(id);
  EXPECT_TRUE(session->modes().use_pty);
  EXPECT_TRUE(session->modes().long_running);
  const json ready = wait_boundary(id);
  ASSERT_EQ(ready.at("status"), "ready_background") << ready.dump();
  EXPECT_EQ(ready.at("reason"), "app_url_detected");
  EXPECT_EQ(ready.at("intent"), "run_app");
  EXPECT_EQ(ready.at("runAppBuildStatus"), "ready");
  ASSERT_FALSE(ready.at("detectedUrls").empty());
  const std::string url = ready.at("detectedUrls")[0];
  const auto colon = url.rfind(':');
  const int port = std::stoi(url.substr(colon + 1));
  ASSERT_GT(port, 0);

  auto connects = [port] {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
  };
  EXPECT_TRUE(connects());
  const pid_t group = static_cast<pid_t>(*session->pid());
  auto listed = host_.list_chat_terminal_sessions("");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].first_url, url);

  auto stopped = host_.stop_session(id, std::nullopt);
  ASSERT_TRUE(stopped.ok());
  EXPECT_FALSE(platform::process_group_alive(group));
  EXPECT_FALSE(connects());
}

TEST_F(TerminalHostTest, EndlessOutputKeepsHeadTailAndAMarkerWithinBoundedMemory) {
  const std::string id = start("seq 1 2000000");
  const json done = wait_boundary(id);
  EXPECT_EQ(done.at("status"), "completed");
  auto session = host_.find_session(id);
  EXPECT_EQ(session->output_bytes_received(),
            14888896u);  // the bytes of the numbers 1 to 2000000, one a line
  const std::string output = done.at("recentOutput");
  const OutputLimits limits;
  EXPECT_LE(output.size(), limits.head_bytes + limits.tail_bytes + 100);
  EXPECT_TRUE(output.starts_with("1\n2\n3\n"));
  EXPECT_TRUE(output.ends_with("1999999\n2000000\n"));
  EXPECT_NE(output.find("bytes of output dropped"), std::string::npos);
  EXPECT_LE(session->core().output.held_bytes(), 3 * (limits.head_bytes + limits.tail_bytes));
}

TEST_F(TerminalHostTest, ACharacterSplitAcrossReadsArrivesWhole) {
  for (const bool use_pty : {false, true}) {
    TerminalLaunchOptions options;
    options.use_pty = use_pty;
    options.stdin_open = false;
    // The first two bytes of a check mark, a pause long enough for the reader to take them, the last byte.
    const std::string id = start("printf '\\342\\234'; sleep 0.3; printf '\\223 done\\n'", options);
    const json done = wait_boundary(id);
    const std::string output = done.at("recentOutput");
    EXPECT_NE(output.find("\xE2\x9C\x93 done"), std::string::npos) << output;
    EXPECT_EQ(output.find("\xEF\xBF\xBD"), std::string::npos) << output;
  }
}

TEST_F(TerminalHostTest, OutputReachesTheReportByteForByte) {
  TerminalLaunchOptions options;
  options.stdin_open = false;
  // Long ASCII runs, whole characters of two to four bytes, ill-formed bytes, and a character cut between
  // two writes with a pause between them.
  const std::string id = start(
      "printf 'a plain line of ASCII text, long enough for several words\\n\\303\\251t\\303\\251 \\342\\234\\223\\n'; "
      "printf '\\200bad\\377 and \\355\\240\\200\\n'; printf '\\360\\237\\230'; sleep 0.3; printf '\\200 end\\n'",
      options);
  const json done = wait_completion(id);
  const std::string r = "\xEF\xBF\xBD";
  EXPECT_EQ(done.at("recentOutput").get<std::string>(),
            "a plain line of ASCII text, long enough for several words\n\xC3\xA9t\xC3\xA9 \xE2\x9C\x93\n" + r + "bad" +
                r + " and " + r + r + r + "\n\xF0\x9F\x98\x80 end\n");
}

TEST_F(TerminalHostTest, TakingNewOutputHandsOutEachPieceOnce) {
  TerminalLaunchOptions options;
  options.use_pty = true;
  const std::string id = start("printf 'one\\n'; read x; printf 'two\\n'", options);
  EXPECT_EQ(wait_boundary(id).at("status"), "blocked_for_input");
  auto first = host_.take_new_terminal_output(id);
  ASSERT_TRUE(first);
  EXPECT_NE(first->find("one"), std::string::npos);
  EXPECT_FALSE(host_.take_new_terminal_output(id));
  ASSERT_TRUE(host_.send_terminal_input(id, "\n", std::nullopt).ok());
  wait_completion(id);
  auto second = host_.take_new_terminal_output(id);
  ASSERT_TRUE(second);
  EXPECT_NE(second->find("two"), std::string::npos);
  EXPECT_EQ(second->find("one"), std::string::npos);
}

TEST_F(TerminalHostTest, TheAgentEnvironmentSetsNoAutomaticYesAndCarriesNoAppSettings) {
  // Set in the user's environment, the switches that make package runners answer yes on their own do
  // not reach the command, nor do the app's settings; a name that only begins like one does.
  testing::EnvGuard env;
  env.set("QUORVEX_HOUSE_TOKEN", "secret");
  env.set("CI", "true");
  env.set("NPM_CONFIG_YES", "true");
  env.set("npm_config_yes", "true");
  env.set("CI_PIPELINE_NAME", "kept");
  const std::string id = start(
      "printf '%s|%s|%s|%s|%s|%s|%s|%s|%s|%s' \"$VANTOR_WORKSPACE_ROOT\" \"$VANTOR_AGENT\" \"$VSCODE_AGENT\" "
      "\"$GIT_TERMINAL_PROMPT\" \"$TERM\" \"${CI-unset}\" \"${NPM_CONFIG_YES-unset}\" \"${npm_config_yes-unset}\" "
      "\"${CI_PIPELINE_NAME-unset}\" \"${QUORVEX_HOUSE_TOKEN-unset}\"");
  const json done = wait_boundary(id);
  EXPECT_EQ(done.at("recentOutput"), folder_.path().string() + "|1|1|0|dumb|unset|unset|unset|kept|unset");

  TerminalLaunchOptions pty;
  pty.use_pty = true;
  pty.stdin_open = false;
  const std::string under_pty = start("printf '%s' \"${TERM-unset}\"", pty);
  const char* term = std::getenv("TERM");
  const std::string output = wait_boundary(under_pty).at("recentOutput");
  EXPECT_EQ(output, term ? term : "unset");
}

TEST_F(TerminalHostTest, LocationsInOutputFailOnlyABuild) {
  struct Case {
    const char* command;
    const char* build_status;
    std::size_t errors;
  };
  const Case cases[] = {
      {"printf 'src/a.ts:3:7: match\\n'", "", 0},                              // a search result
      {"printf 'src/a.rs:3:7: error\\n'; exit 1 # cargo build", "failed", 1},  // a build
  };
  for (const Case& c : cases) {
    const json done = wait_boundary(start(c.command));
    EXPECT_EQ(done.at("runAppBuildStatus"), c.build_status) << c.command;
    EXPECT_EQ(done.at("runAppBuildErrors").size(), c.errors) << c.command;
  }
}

TEST_F(TerminalHostTest, ALongRunningCommandBecomesReadyInTheBackgroundAfterItsTimeout) {
  TerminalLaunchOptions options;
  options.long_running = true;
  options.timeout_ms = 100;
  const std::string id = start("echo up; sleep 300", options);
  const json boundary = wait_boundary(id);
  EXPECT_EQ(boundary.at("status"), "ready_background");
  EXPECT_EQ(boundary.at("reason"), "long_running_ready_timeout");
}

TEST_F(TerminalHostTest, ListingShowsLiveSessionsOfTheChatAndForgetsFinishedOnes) {
  TerminalLaunchOptions chat_a;
  chat_a.chat_id = "chat-a";
  const std::string live_a = start("sleep 300", chat_a);
  const std::string live_free = start("sleep 300");
  const std::string finished = start("true", chat_a);
  wait_boundary(finished);

  auto of_a = host_.list_chat_terminal_sessions(" chat-a ");
  ASSERT_EQ(of_a.size(), 1u);
  EXPECT_EQ(of_a[0].session_id, live_a);
  EXPECT_EQ(of_a[0].status, "running");
  EXPECT_EQ(of_a[0].command, "sleep 300");
  EXPECT_FALSE(host_.find_session(finished));

  auto all = host_.list_chat_terminal_sessions("");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_LT(all[0].session_id, all[1].session_id);
  EXPECT_EQ(host_.find_chat_session_by_command(" sleep 300 ", "chat-a"), live_a);
  EXPECT_FALSE(host_.find_chat_session_by_command("sleep 300", "chat-b"));
  EXPECT_TRUE(host_.find_chat_session_by_command("sleep 300", ""));
  EXPECT_NE(live_free, live_a);
}

TEST_F(TerminalHostTest, AWrapperSessionIsRunningUntilLookedAt) {
  auto started = host_.start_cli_wrapper_session("exit 4", folder_.path());
  ASSERT_TRUE(started.ok());
  const std::string id = started.value();
  EXPECT_TRUE(id.starts_with("wrapper_"));
  EXPECT_EQ(id.size(), 44u);
  auto session = host_.find_session(id);
  EXPECT_EQ(session->status(), "running");
  // Its child is reaped without anybody looking: no zombie is left.
  const pid_t pid = static_cast<pid_t>(*session->pid());
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (process_exists(pid) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(process_exists(pid));
  EXPECT_EQ(session->status(), "running");
  auto read = host_.read_terminal_session(id);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(boundary_of(read.value()).at("status"), "failed");
  EXPECT_EQ(boundary_of(read.value()).at("exitCode"), 4);
}

TEST_F(TerminalHostTest, LeadingCdStepsMoveTheSessionInsideItsFolderOnly) {
  std::filesystem::create_directories(folder_.path() / "web" / "src");
  const std::string inside = start("cd web/src && printf '%s' \"$VANTOR_WORKSPACE_ROOT\"");
  const json done = wait_boundary(inside);
  EXPECT_EQ(done.at("recentOutput"), (folder_.path() / "web" / "src").string());
  EXPECT_EQ(done.at("cwd"), (folder_.path() / "web" / "src").string());
  EXPECT_EQ(done.at("command"), "printf '%s' \"$VANTOR_WORKSPACE_ROOT\"");

  struct Case {
    const char* command;
    const char* error_start;
  };
  const Case refused[] = {
      {"cd .. && touch escaped", "The `cd ..` prefix points outside the workspace folder"},
      {"cd missing && touch made", "The `cd missing` prefix does not name a real directory"},
      {"cd $HOME && touch made", ""},  // not knowable from its text: the jail's refusal
      {"cd ~ && touch made", ""},
  };
  for (const Case& c : refused) {
    auto started = host_.start_terminal_session(c.command, folder_.path(), {}, {}, {});
    ASSERT_FALSE(started.ok()) << c.command;
    EXPECT_TRUE(started.error().starts_with(c.error_start)) << c.command << ": " << started.error();
    EXPECT_FALSE(started.error().empty());
  }
  EXPECT_EQ(host_.session_count(), 1u);
  EXPECT_FALSE(std::filesystem::exists(folder_.path().parent_path() / "escaped"));
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "made"));
}

TEST(TerminalHostLifetimeTest, EndedSessionsExpireAndAHostKeepsOnlyAFew) {
  testing::TempDir folder;
  TerminalHostSettings settings;
  settings.max_ended_sessions = 2;
  TerminalHost host(settings);
  std::vector<std::string> ids;
  for (int i = 0; i < 4; ++i) {
    auto started = host.start_terminal_session("echo " + std::to_string(i), folder.path(), {}, {}, {});
    ASSERT_TRUE(started.ok());
    ids.push_back(started.value().session_id);
    auto session = host.find_session(ids.back());
    ASSERT_TRUE(session->completion_slot().wait_closed_until(std::chrono::steady_clock::now() + kWait));
  }
  auto live = host.start_terminal_session("sleep 300", folder.path(), {}, {}, {});
  ASSERT_TRUE(live.ok());
  // The two that ended first are gone; the last two ended ones and the live one stay.
  EXPECT_EQ(host.session_count(), 3u);
  EXPECT_FALSE(host.find_session(ids[0]));
  EXPECT_FALSE(host.find_session(ids[1]));
  EXPECT_TRUE(host.find_session(ids[3]));

  TerminalHostSettings brief;
  brief.ended_session_keep = std::chrono::milliseconds(0);
  TerminalHost forgetting(brief);
  auto ended = forgetting.start_terminal_session("true", folder.path(), {}, {}, {});
  ASSERT_TRUE(ended.ok());
  ASSERT_TRUE(forgetting.find_session(ended.value().session_id)
                  ->completion_slot()
                  .wait_closed_until(std::chrono::steady_clock::now() + kWait));
  EXPECT_TRUE(forgetting.list_chat_terminal_sessions("").empty());
  EXPECT_EQ(forgetting.session_count(), 0u);
}

TEST(TerminalHostLifetimeTest, DestroyingTheHostEndsItsRunningSessions) {
  testing::TempDir folder;
  pid_t group = 0;
  {
    TerminalHost host;
    auto started = host.start_terminal_session("sleep 300 & sleep 300", folder.path(), {}, {}, {});
    ASSERT_TRUE(started.ok());
    group = static_cast<pid_t>(*host.find_session(started.value().session_id)->pid());
    EXPECT_TRUE(platform::process_group_alive(group));
  }
  EXPECT_FALSE(platform::process_group_alive(group));
}

TEST(TerminalHostLifetimeTest, AStartInAMissingFolderFailsAndLeavesNoSession) {
  testing::TempDir folder;
  TerminalHost host;
  auto started = host.start_terminal_session("true", folder.path() / "missing", {}, {}, {});
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), "No such file or directory");
  EXPECT_EQ(host.session_count(), 0u);
}

}  // namespace
}  // namespace quorvex::terminal
