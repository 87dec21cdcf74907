// The window's terminal commands end to end, as the page calls them through the test host: a
// folder opened in the window, commands run in real sessions in it, input typed into a prompt,
// the boundary and completion events, a dev server found ready and stopped with its whole process
// group, a failing command's clipped result, and every command line that leaves the folder refused
// before anything runs.

#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/eventually.h"
#include "support/json.h"
#include "testing/ended_process.h"
#include "testing/host_test.h"
#include "testing/process_files.h"
#include "records/record_json.h"
#include "terminal/terminal_event_emitters.h"

namespace quorvex::commands {
namespace {
namespace fs = std::filesystem;

using testing::answer_error;
using testing::answer_value;

using testing::eventually;

bool process_alive(int pid) { return fs::exists("/proc/" + std::to_string(pid)); }

// A port on 127.0.0.1 that nothing listened on when it was probed (a program beside the test may take
// it since).
int free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

bool port_accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// The packet text a command answered with, read as JSON.
Json packet_of(const std::optional<Json>& answer) {
  const Json value = answer_value(answer);
  if (!value.is_string()) return nullptr;
  return Json::parse(value.get<std::string>(), nullptr, false);
}

class TerminalCommandsHost : public testing::HostTest {
 protected:
  void SetUp() override {
    project_ = project_folder("road");
    const Json desk =
        answer_value(host().call("vantor_desk_open_folder", {{"request", {{"folder", project_}}}}));
    chat_ = desk["deskChatId"].get<std::string>();
    ASSERT_FALSE(chat_.empty());
  }

  // Starts a command in the chat's folder; the session id.
  std::string start(const std::string& command) {
    const Json started =
        answer_value(host().call("vantor_execute_command", {{"command", command}, {"threadId", chat_}}));
    EXPECT_EQ(started["initialStatus"], "running") << command;
    return started.value("sessionId", "");
  }

  Json await(const std::string& which, const std::string& session) {
    return packet_of(host().call("vantor_await_terminal_" + which, {{"sessionId", session}}));
  }

  // The next event of that name for the session.
  Json next_event_of(const std::string& name, const std::string& session) {
    for (;;) {
      auto event = host().next_event(name);
      if (!event) return nullptr;
      if ((*event)["payload"]["sessionId"] == session) return *event;
    }
  }

  std::string project_;
  std::string chat_;
};

TEST_F(TerminalCommandsHost, InputAnswersAPromptAndTheEventsFollowTheSession) {
  const std::string session = start("printf 'name? '; read name; printf 'hello %s\\n' \"$name\"");
  EXPECT_EQ(session.rfind("desktoppty_", 0), 0u);
  EXPECT_EQ(session.size(), std::string("desktoppty_").size() + 32);

  const Json boundary = await("boundary", session);
  EXPECT_EQ(boundary["boundary"]["status"], "blocked_for_input") << boundary.dump();
  const Json boundary_event = next_event_of("vantor://terminal-boundary", session);
  ASSERT_TRUE(boundary_event.is_object());
  EXPECT_EQ(boundary_event["target"], "main");
  EXPECT_EQ(Json::parse(boundary_event["payload"]["packet"].get<std::string>()), boundary);
  EXPECT_EQ(boundary_event["payload"]["receipt"], boundary["text"]);
  EXPECT_EQ(boundary_event["payload"]["boundary"], boundary["boundary"]);
  // The page's record of the event reads it and writes it back as it is.
  const Result<terminal::TerminalBoundaryEvent> read =
      records::read_from_value<terminal::TerminalBoundaryEvent>(boundary_event["payload"]);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(records::to_json_value(*read), boundary_event["payload"]);

  const Json listed = answer_value(host().call("vantor_list_terminal_sessions"));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["sessionId"], session);
  EXPECT_EQ(listed[0]["status"], "blocked_for_input");

  EXPECT_TRUE(
      packet_of(host().call("vantor_send_terminal_input", {{"sessionId", session}, {"input", "Ada\n"}}))
          .is_object());
  const Json completion = await("completion", session);
  EXPECT_EQ(completion["boundary"]["status"], "completed") << completion.dump();
  EXPECT_EQ(completion["boundary"]["exitCode"], 0);
  EXPECT_NE(completion["boundary"]["recentOutput"].get<std::string>().find("hello Ada"), std::string::npos);
  const Json completion_event = next_event_of("vantor://terminal-completion", session);
  ASSERT_TRUE(completion_event.is_object());
  EXPECT_EQ(completion_event["payload"]["boundary"]["status"], "completed");

  // Reading a finished session hands its last result over and retires it; it is no longer listed.
  EXPECT_EQ(
      packet_of(host().call("vantor_read_terminal_session", {{"sessionId", session}}))["boundary"]["status"],
      "completed");
  EXPECT_EQ(answer_error(host().call("vantor_read_terminal_session", {{"sessionId", session}})),
            "Terminal session was not found.");
  EXPECT_EQ(answer_value(host().call("vantor_list_terminal_sessions")), Json::array());
}

TEST_F(TerminalCommandsHost, ADevServerIsFoundReadyAndStoppingItFreesItsPortAndEndsItsGroup) {
  // The port was free when probed, but a program beside this test may take it before the server
  // binds it: the server then ends at once, and is started again on another.
  int port = 0;
  std::string session;
  Json boundary;
  for (int attempt = 0; attempt < 5; ++attempt) {
    port = free_port();
    session = start("python3 -m http.server " + std::to_string(port) + " --bind 127.0.0.1");
    boundary = await("boundary", session);
    if (boundary["boundary"]["status"] == "ready_background") break;
  }
  EXPECT_EQ(boundary["boundary"]["status"], "ready_background") << boundary.dump();
  ASSERT_TRUE(boundary["boundary"]["pid"].is_number_integer()) << boundary.dump();
  const int pid = boundary["boundary"]["pid"].get<int>();
  EXPECT_TRUE(eventually([&] { return port_accepts(port); }));
  EXPECT_FALSE(testing::process_group_members(pid).empty());

  const Json stopped = packet_of(host().call("vantor_stop_terminal_session", {{"sessionId", session}}));
  EXPECT_EQ(stopped["boundary"]["status"], "stopped");
  EXPECT_TRUE(eventually([&] { return !port_accepts(port); }));
  EXPECT_TRUE(eventually([&] { return testing::process_group_members(pid).empty(); }))
      << "left: " << testing::process_group_members(pid).size();
  EXPECT_EQ(answer_error(host().call("vantor_stop_terminal_session", {{"sessionId", session}})),
            "Terminal session was not found.");
}

// A command already running when the user hides a file of its folder was jailed before: it could
// still read the file, and its output would reach the agent. Hiding the file stops it, with a line
// saying why; showing a file again stops nothing.
TEST_F(TerminalCommandsHost, HidingAFileStopsTheFoldersRunningCommandsWithALineSayingWhy) {
  std::ofstream(fs::path(project_) / "secret.txt") << "secret-content\n";
  const std::string reader = start("while true; do cat secret.txt; sleep 0.2; done");
  auto output_of = [&](const std::string& session) {
    const Json read = packet_of(host().call("vantor_read_terminal_session", {{"sessionId", session}}));
    return read.is_object() ? read["boundary"]["recentOutput"].get<std::string>() : std::string();
  };
  ASSERT_TRUE(eventually([&] { return output_of(reader).find("secret-content") != std::string::npos; }));

  answer_value(host().call("vantor_set_ai_file_policy",
                           {{"workspaceRootPath", project_}, {"policy", {{"hiddenPaths", {"/secret.txt"}}}}}));
  const Json completion = next_event_of("vantor://terminal-completion", reader);
  ASSERT_TRUE(completion.is_object());
  EXPECT_EQ(completion["payload"]["boundary"]["status"], "stopped") << completion.dump();
  const std::string notice = "[Stopped: the AI file policy of " + project_ +
                             " changed while this command ran. Run it again to run it under the new policy.]";
  EXPECT_NE(completion["payload"]["boundary"]["recentOutput"].get<std::string>().find(notice), std::string::npos)
      << completion.dump();
  const Json read = packet_of(host().call("vantor_read_terminal_session", {{"sessionId", reader}}));
  EXPECT_EQ(read["boundary"]["status"], "stopped");
  EXPECT_NE(read["boundary"]["recentOutput"].get<std::string>().find(notice), std::string::npos);
  ASSERT_TRUE(read["boundary"]["pid"].is_number_integer()) << read.dump();
  EXPECT_TRUE(eventually([&] { return testing::process_group_members(read["boundary"]["pid"].get<int>()).empty(); }));

  // Under the new policy the file is out of reach; showing it again leaves the command running.
  const std::string next = start("cat secret.txt; sleep 600");
  EXPECT_TRUE(eventually([&] { return !output_of(next).empty(); }));
  EXPECT_EQ(output_of(next).find("secret-content"), std::string::npos) << output_of(next);
  answer_value(host().call("vantor_set_ai_file_policy", {{"workspaceRootPath", project_}, {"policy", Json::object()}}));
  const Json listed = answer_value(host().call("vantor_list_terminal_sessions"));
  ASSERT_EQ(listed.size(), 1u) << listed.dump();
  EXPECT_EQ(listed[0]["sessionId"], next);
  EXPECT_EQ(listed[0]["status"], "running");
}

TEST_F(TerminalCommandsHost, AFailingCommandLeavesAClippedResult) {
  // About 1.3 MB of output: more than a session keeps.
  const std::string session = start("seq 1 200000; echo 'build failed' >&2; exit 2");
  const Json completion = await("completion", session);
  EXPECT_EQ(completion["boundary"]["status"], "failed") << completion["text"];
  EXPECT_EQ(completion["boundary"]["exitCode"], 2);
  const Json read = packet_of(host().call("vantor_read_terminal_session", {{"sessionId", session}}));
  const std::string text = read["text"].get<std::string>();
  EXPECT_EQ(text.rfind("Terminal Command Receipt", 0), 0u) << text.substr(0, 200);
  EXPECT_NE(text.find("exit_code: 2"), std::string::npos) << text.substr(0, 400);
  // The output kept: its head and its tail around the marker of what was dropped between them.
  const std::string output = read["boundary"]["recentOutput"].get<std::string>();
  EXPECT_LT(output.size(), 1'000'000u);
  EXPECT_EQ(output.rfind("1\r\n2\r\n3", 0), 0u) << output.substr(0, 40);
  EXPECT_NE(output.find("bytes of output dropped"), std::string::npos);
  EXPECT_NE(output.find("199999\r\n200000\r\nbuild failed"), std::string::npos)
      << output.substr(output.size() - 60);
}

TEST_F(TerminalCommandsHost, CommandLinesThatLeaveTheFolderAreRefusedAndNothingRuns) {
  const std::string other = project_folder("other");
  const std::string denied = "Shell path escapes the bound folders: ";
  const struct {
    std::string command;
    bool with_chat;
    std::string error;
  } cases[] = {
      {"touch ran && ls ../..", true, denied + "`../..`"},
      {"touch ran && cat ../../../../../../../../etc/hostname", true,
       denied + "`../../../../../../../../etc/hostname`"},
      {"touch ran && cat /etc/hostname", true, denied + "`/etc/hostname`"},
      {"touch ran && ls /var/lib", true, denied + "`/var/lib`"},
      {"touch ran && ls ../other", true, denied + "`../other`"},
      {"touch ran && ls ../other", false, denied + "`../other`"},
      {"touch ran && ls /var/lib", false, denied + "`/var/lib`"},
      {"cd .. && touch ran", true, denied + "`..`"},
      {"cd $HOME && touch ran", true, denied + "`$HOME`"},
      {"cd `echo ..` && touch ran", true, denied + "``echo ..``"},
      {"cd * && touch ran", true, denied + "`*`"},
      {"cd ?x && touch ran", true, denied + "`?x`"},
      {"cd [a] && touch ran", true, denied + "`[a]`"},
      {"cd - && touch ran", true, denied + "`-`"},
      {"cd ~ && touch ran", true, denied + "`~`"},
      {"cd ~ && touch ran", false, denied + "`~`"},
  };
  for (const auto& each : cases) {
    Json args = {{"command", each.command}};
    if (each.with_chat) {
      args["threadId"] = chat_;
    } else {
      args["workspaceRootPath"] = project_;
    }
    EXPECT_EQ(answer_error(host().call("vantor_execute_command", args)), each.error) << each.command;
  }
  EXPECT_EQ(answer_value(host().call("vantor_list_terminal_sessions")), Json::array());
  EXPECT_FALSE(fs::exists(fs::path(project_) / "ran"));
  EXPECT_FALSE(fs::exists(fs::path(project_).parent_path() / "ran"));

  EXPECT_EQ(answer_error(host().call("vantor_execute_command", {{"command", "ls"}})),
            "Canvas I/O requires an explicit folder path.");
  EXPECT_EQ(answer_error(host().call("vantor_execute_command", {{"command", "ls"}, {"threadId", "nobody"}})),
            "Chat `nobody` has no folder bind. Bind the chat before tool I/O.");
}

TEST_F(TerminalCommandsHost, AChatCommandRunsInTheChatFolderWhateverFolderIsNamed) {
  const std::string other = project_folder("elsewhere");
  const Json started = answer_value(host().call(
      "vantor_execute_command",
      {{"command", "pwd"}, {"threadId", chat_}, {"workspaceRootPath", other}, {"options", nullptr}}));
  const Json completion = await("completion", started["sessionId"].get<std::string>());
  EXPECT_NE(completion["boundary"]["recentOutput"].get<std::string>().find(project_), std::string::npos);

  EXPECT_EQ(
      answer_error(host().call("vantor_execute_command",
                               {{"command", "pwd"}, {"threadId", chat_}, {"options", {{"timeoutMs", "5"}}}})),
      "invalid args `options` for command `vantor_execute_command`: invalid type: string \"5\", expected "
      "u64");
}

TEST_F(TerminalCommandsHost, AwaitsEndWhenTheSessionIsStoppedAndUnknownSessionsAreRefused) {
  const std::string session = start("sleep 300");
  // The completion of a process that is stopped: the await ends with the session.
  const Json await_id = host().send_call("vantor_await_terminal_completion", {{"sessionId", session}});
  const Json stopped = packet_of(host().call("vantor_stop_terminal_session", {{"sessionId", session}}));
  EXPECT_EQ(stopped["boundary"]["status"], "stopped");
  const std::optional<Json> awaited = host().next_answer(await_id);
  ASSERT_TRUE(awaited) << "the await did not end";
  if ((*awaited)["ok"] == true) {
    EXPECT_NE(packet_of(awaited)["boundary"]["status"], "running");
  } else {
    // Commands run side by side: the await may look the session up only after the stop has removed it.
    const std::string error = answer_error(awaited);
    EXPECT_TRUE(error == "Terminal session was stopped." || error == "Terminal session was not found.") << error;
  }

  for (const char* command : {"vantor_await_terminal_boundary", "vantor_await_terminal_completion",
                              "vantor_read_terminal_session", "vantor_stop_terminal_session"}) {
    EXPECT_EQ(answer_error(host().call(command, {{"sessionId", "desktoppty_0"}})),
              "Terminal session was not found.")
        << command;
  }
  EXPECT_EQ(answer_error(
                host().call("vantor_send_terminal_input", {{"sessionId", "desktoppty_0"}, {"input", "x"}})),
            "Terminal session was not found.");
}

TEST_F(TerminalCommandsHost, OpeningAnotherFolderEndsTheTerminalsOfTheFirst) {
  const std::string session = start("sleep 300 & sleep 301");
  const Json read = packet_of(host().call("vantor_read_terminal_session", {{"sessionId", session}}));
  ASSERT_TRUE(read["boundary"]["pid"].is_number_integer()) << read.dump();
  const int pid = read["boundary"]["pid"].get<int>();
  ASSERT_TRUE(eventually([&] { return testing::process_group_members(pid).size() >= 2; }));

  // The same folder again changes nothing.
  answer_value(host().call("vantor_desk_open_folder", {{"request", {{"folder", project_}}}}));
  EXPECT_EQ(answer_value(host().call("vantor_list_terminal_sessions")).size(), 1u);

  answer_value(host().call("vantor_desk_open_folder", {{"request", {{"folder", project_folder("other")}}}}));
  EXPECT_TRUE(eventually([&] { return testing::process_group_members(pid).empty(); })) << "left: " << testing::process_group_members(pid).size();
  EXPECT_EQ(answer_value(host().call("vantor_list_terminal_sessions")), Json::array());
  EXPECT_EQ(answer_error(host().call("vantor_read_terminal_session", {{"sessionId", session}})),
            "Terminal session was not found.");
}

TEST_F(TerminalCommandsHost, NoSessionProcessOutlivesTheApplication) {
  const std::string session = start("sleep 300 & sleep 301");
  const Json read = packet_of(host().call("vantor_read_terminal_session", {{"sessionId", session}}));
  ASSERT_TRUE(read["boundary"]["pid"].is_number_integer()) << read.dump();
  const int pid = read["boundary"]["pid"].get<int>();
  ASSERT_TRUE(eventually([&] { return testing::process_group_members(pid).size() >= 2; }));
  EXPECT_EQ(host().close_and_wait().exit_code, 0);
  EXPECT_TRUE(eventually([&] { return testing::process_group_members(pid).empty(); }))
      << "left: " << testing::process_group_members(pid).size();
  EXPECT_FALSE(process_alive(pid) && !testing::process_group_members(pid).empty());
}

// What a command moved out of its process group (setsid) ends when the application quits, and when it
// dies without a chance to stop anything (the kernel ends the jail then).
TEST_F(TerminalCommandsHost, NoProcessACommandMovedOutOfItsGroupOutlivesTheApplication) {
  const fs::path folder(project_);
  {
    std::ofstream script(folder / "spawn.sh");
    script << "#!/bin/sh\nsetsid sleep 1000 </dev/null >/dev/null 2>&1 & " << testing::kRecordBackgroundProcess
           << "setsid.pid; sleep 300\n";
  }
  fs::permissions(folder / "spawn.sh", fs::perms::owner_all);
  const fs::path record = folder / "setsid.pid";
  std::unique_ptr<testing::TestHostProcess> second;
  for (const bool dies : {false, true}) {
    SCOPED_TRACE(dies ? "the application dies" : "the application quits");
    fs::remove(record);
    // The first run is the fixture's host; the second starts once the first has ended.
    if (dies) second = start_host();
    testing::TestHostProcess& app = dies ? *second : host();
    const Json desk = answer_value(app.call("vantor_desk_open_folder", {{"request", {{"folder", project_}}}}));
    answer_value(app.call("vantor_execute_command",
                          {{"command", "./spawn.sh"}, {"threadId", desk["deskChatId"].get<std::string>()}}));
    ASSERT_TRUE(testing::wait_recorded_process_running(record));
    if (dies) {
      app.kill_and_wait();
    } else {
      EXPECT_EQ(app.close_and_wait().exit_code, 0);
    }
    EXPECT_TRUE(eventually([&] { return testing::recorded_process_running(record) == std::optional<bool>(false); }));
  }
}

}  // namespace
}  // namespace quorvex::commands
