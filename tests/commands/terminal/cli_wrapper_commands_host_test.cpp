// The command-line wrapper commands end to end, as the window calls them through the test host:
// programs run in real wrapper sessions under a terminal, their output taken by pumps (and sent as
// "cli-wrapper:output" when it shows anything), input typed into them, sessions read, stopped and
// ended with the application, and kept apart from the window's terminal sessions.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testing/eventually.h"
#include "support/json.h"
#include "testing/host_test.h"
#include "testing/process_files.h"

namespace quorvex::commands::cli_wrapper_host {
namespace {
namespace fs = std::filesystem;

using testing::answer_error;
using testing::answer_value;

constexpr const char* kOutputEvent = "cli-wrapper:output";
constexpr const char* kNotFound = "Terminal session was not found.";

using testing::eventually;

// A zombie is no longer running; its parent may not have reaped it yet.
bool process_alive(int pid) {
  const auto stat = testing::read_process_stat(pid);
  return stat && stat->state != 'Z';
}

bool blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

class CliWrapperCommandsHost : public testing::HostTest {
 protected:
  std::string start(const Json& args) {
    const Json id = answer_value(host().call("vantor_start_cli_wrapper", args));
    return id.is_string() ? id.get<std::string>() : "";
  }

  // One pump: its answer and how many output events the host sent while it ran.
  struct Pumped {
    std::string text;
    std::size_t events = 0;
  };
  Pumped pump(const std::string& session) {
    const std::size_t before = output_events().size();
    const Json text = answer_value(host().call("vantor_pump_cli_wrapper", {{"sessionId", session}}));
    return Pumped{text.is_string() ? text.get<std::string>() : "<not a text>", output_events().size() - before};
  }

  // Pumps until the gathered output holds `wanted`; the gathered output.
  std::string pump_until(const std::string& session, const std::string& wanted) {
    std::string gathered;
    eventually([&] {
      gathered += pump(session).text;
      return gathered.find(wanted) != std::string::npos;
    });
    return gathered;
  }

  std::vector<Json> output_events() {
    std::vector<Json> kept;
    for (const Json& event : host().events()) {
      if (event["event"] == kOutputEvent) kept.push_back(event);
    }
    return kept;
  }

  // The session's result document, read; null when the read failed.
  Json read(const std::string& session) {
    const Json text = answer_value(host().call("vantor_read_cli_wrapper", {{"sessionId", session}}));
    return text.is_string() ? Json::parse(text.get<std::string>(), nullptr, false) : Json();
  }

  // Reads until the session is found no longer running; that last result document.
  Json read_until_ended(const std::string& session) {
    Json last;
    eventually([&] {
      last = read(session);
      return !last.is_object() || last["boundary"]["status"] != "running";
    });
    return last;
  }

  void expect_gone(const std::string& session) {
    testing::TestHostProcess& host = this->host();
    EXPECT_EQ(answer_error(host.call("vantor_read_cli_wrapper", {{"sessionId", session}})), kNotFound);
    EXPECT_EQ(answer_error(host.call("vantor_send_cli_wrapper_input", {{"sessionId", session}, {"input", "x"}})),
              kNotFound);
    EXPECT_EQ(answer_error(host.call("vantor_stop_cli_wrapper", {{"sessionId", session}})), kNotFound);
    const Pumped pumped = pump(session);
    EXPECT_EQ(pumped.text, "");
    EXPECT_EQ(pumped.events, 0u);
  }
};

TEST_F(CliWrapperCommandsHost, StartsInTheNamedFolderOrElseInTheApplicationsOwn) {
  const fs::path named = project_folder("named");
  const fs::path own = fs::read_symlink("/proc/" + std::to_string(host().pid()) + "/cwd");
  const std::regex id_form("wrapper_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  struct Case {
    Json args;
    fs::path folder;
  };
  const std::vector<Case> cases = {
      {{{"command", "pwd -P"}}, own},
      {{{"command", "pwd -P"}, {"cwd", nullptr}}, own},
      {{{"command", "pwd -P"}, {"cwd", ""}}, own},
      {{{"command", "pwd -P"}, {"cwd", " \t "}}, own},
      {{{"command", "pwd -P"}, {"cwd", named.string()}}, named},
  };
  std::vector<std::string> ids;
  for (const Case& c : cases) {
    const std::string session = start(c.args);
    EXPECT_TRUE(std::regex_match(session, id_form)) << session;
    EXPECT_EQ(pump_until(session, "\n"), c.folder.string() + "\r\n") << c.args.dump();
    const Json ended = read_until_ended(session);
    EXPECT_EQ(ended["boundary"]["status"], "completed") << ended.dump();
    EXPECT_EQ(ended["boundary"]["cwd"], c.folder.string()) << ended.dump();
    ids.push_back(session);
  }
  EXPECT_NE(ids[0], ids[1]);

  // A folder that is not there starts nothing.
  const std::string missing = (named / "missing").string();
  EXPECT_FALSE(
      answer_error(host().call("vantor_start_cli_wrapper", {{"command", "pwd -P"}, {"cwd", missing}})).empty());
  EXPECT_EQ(answer_error(host().call("vantor_start_cli_wrapper", {{"cwd", missing}})),
            "command vantor_start_cli_wrapper missing required key command");
}

TEST_F(CliWrapperCommandsHost, PumpsTakeNewOutputOnceAndOnlyVisibleOutputIsSent) {
  // Unknown to the pump: nothing, and no event.
  const Pumped unknown = pump("wrapper_00000000-0000-4000-8000-000000000000");
  EXPECT_EQ(unknown.text, "");
  EXPECT_EQ(unknown.events, 0u);

  const std::string session = start({{"command", "printf '\\n\\n'; IFS= read -r line; printf 'got:%s\\n' \"$line\"; sleep 300"}});
  // Line breaks alone are answered but not sent.
  std::string breaks;
  ASSERT_TRUE(eventually([&] {
    const Pumped pumped = pump(session);
    EXPECT_TRUE(blank(pumped.text)) << pumped.text;
    EXPECT_EQ(pumped.events, 0u) << pumped.text;
    breaks += pumped.text;
    return breaks == "\r\n\r\n";
  })) << breaks;
  // The program now waits for its line: a second pump has nothing new.
  const Pumped again = pump(session);
  EXPECT_EQ(again.text, "");
  EXPECT_EQ(again.events, 0u);

  const Json sent = answer_value(host().call("vantor_send_cli_wrapper_input", {{"sessionId", session}, {"input", "hi\n"}}));
  ASSERT_TRUE(sent.is_string());
  EXPECT_EQ(Json::parse(sent.get<std::string>())["boundary"]["status"], "running");

  // Every take that shows anything goes out once, to the calling window, as it was answered.
  const std::size_t events_before = output_events().size();
  std::string gathered;
  std::string visible;
  EXPECT_TRUE(eventually([&] {
    const Pumped pumped = pump(session);
    EXPECT_EQ(pumped.events, blank(pumped.text) ? 0u : 1u) << pumped.text;
    if (!blank(pumped.text)) visible += pumped.text;
    gathered += pumped.text;
    return gathered.find("got:hi\r\n") != std::string::npos;
  })) << gathered;
  const std::vector<Json> events = output_events();
  std::string sent_text;
  for (std::size_t i = events_before; i < events.size(); ++i) {
    EXPECT_EQ(events[i]["target"], "main");
    EXPECT_EQ(events[i]["payload"]["sessionId"], session);
    sent_text += events[i]["payload"]["text"].get<std::string>();
  }
  EXPECT_EQ(sent_text, visible);

  // Stopping it answers its result once; then the id is unknown to every command.
  const Json stopped = answer_value(host().call("vantor_stop_cli_wrapper", {{"sessionId", session}}));
  ASSERT_TRUE(stopped.is_string());
  EXPECT_EQ(Json::parse(stopped.get<std::string>())["boundary"]["status"], "stopped");
  expect_gone(session);
}

TEST_F(CliWrapperCommandsHost, AnEndedProgramIsReadOnceAndPumpsDoNotEndIt) {
  const std::string session = start({{"command", "printf 'done %s\\n' $$; exit 3"}});
  const std::string said = pump_until(session, "\n");
  ASSERT_TRUE(said.starts_with("done ")) << said;
  // The program is over, but pumps leave the session to its read.
  const int pid = std::stoi(said.substr(5));
  ASSERT_TRUE(eventually([&] { return !process_alive(pid); }));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pump(session).text, "");

  const Json ended = read_until_ended(session);
  EXPECT_EQ(ended["boundary"]["status"], "failed") << ended.dump();
  EXPECT_EQ(ended["boundary"]["exitCode"], 3) << ended.dump();
  EXPECT_NE(ended["text"].get<std::string>().find("done"), std::string::npos) << ended.dump();
  expect_gone(session);
}

TEST_F(CliWrapperCommandsHost, InputIsWrittenAsGivenWithoutALineEnd) {
  // Raw input: the program reads bytes as they come, not lines.
  const std::string session =
      start({{"command", "stty -icanon -echo min 1; printf 'ready\\n'; head -c 4; printf '|'; sleep 300"}});
  pump_until(session, "ready\r\n");
  for (const char* piece : {"ab", "cd"}) {
    const Json sent =
        answer_value(host().call("vantor_send_cli_wrapper_input", {{"sessionId", session}, {"input", piece}}));
    EXPECT_TRUE(sent.is_string()) << piece;
  }
  // A line end after "ab" would have been the third byte read.
  EXPECT_NE(pump_until(session, "|").find("abcd|"), std::string::npos);
  EXPECT_TRUE(answer_value(host().call("vantor_stop_cli_wrapper", {{"sessionId", session}})).is_string());
}

TEST_F(CliWrapperCommandsHost, WrapperSessionsAndTheWindowsTerminalSessionsDoNotSeeEachOther) {
  const Json desk =
      answer_value(host().call("vantor_desk_open_folder", {{"request", {{"folder", project_folder("road")}}}}));
  const Json window_started = answer_value(host().call(
      "vantor_execute_command", {{"command", "sleep 300"}, {"threadId", desk["deskChatId"]}}));
  const std::string window_session = window_started.value("sessionId", "");
  ASSERT_FALSE(window_session.empty()) << window_started.dump();
  const std::string session = start({{"command", "sleep 300"}});

  const Json listed = answer_value(host().call("vantor_list_terminal_sessions"));
  ASSERT_EQ(listed.size(), 1u) << listed.dump();
  EXPECT_EQ(listed[0]["sessionId"], window_session);
  for (const char* command : {"vantor_read_terminal_session", "vantor_stop_terminal_session"}) {
    EXPECT_EQ(answer_error(host().call(command, {{"sessionId", session}})), kNotFound) << command;
  }
  for (const char* command : {"vantor_read_cli_wrapper", "vantor_stop_cli_wrapper"}) {
    EXPECT_EQ(answer_error(host().call(command, {{"sessionId", window_session}})), kNotFound) << command;
  }
  EXPECT_EQ(read(session)["boundary"]["status"], "running");
  EXPECT_TRUE(answer_value(host().call("vantor_stop_terminal_session", {{"sessionId", window_session}})).is_string());
  EXPECT_TRUE(answer_value(host().call("vantor_stop_cli_wrapper", {{"sessionId", session}})).is_string());
}

TEST_F(CliWrapperCommandsHost, QuittingTheApplicationEndsItsWrapperSessions) {
  const std::string session = start({{"command", "sleep 300"}});
  const Json running = read(session);
  ASSERT_TRUE(running["boundary"]["pid"].is_number_integer()) << running.dump();
  const int pid = running["boundary"]["pid"].get<int>();
  EXPECT_TRUE(process_alive(pid));
  const testing::TestHostExit exit = host().close_and_wait();
  EXPECT_EQ(exit.exit_code, 0) << exit.err;
  EXPECT_TRUE(eventually([&] { return !process_alive(pid); }));
}

}  // namespace
}  // namespace quorvex::commands::cli_wrapper_host
