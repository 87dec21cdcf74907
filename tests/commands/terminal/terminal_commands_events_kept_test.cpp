// What the window receives of its terminal commands over a road of several commands in one chat, kept
// byte for byte: the boundary of a prompt, and the completion of the answered prompt, of a second
// command and of a failing one, each event's target, name and payload (its packet text as sent). The
// session ids, the folder and the process ids differ from run to run and are written as placeholders.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/json.h"
#include "testing/file_text.h"
#include "testing/host_test.h"

namespace quorvex::commands {
namespace {

using testing::answer_value;

Json kept_packet_of(const std::optional<Json>& answer) {
  const Json value = answer_value(answer);
  if (!value.is_string()) return nullptr;
  return Json::parse(value.get<std::string>(), nullptr, false);
}

class TerminalCommandEventsKept : public testing::HostTest {
 protected:
  void SetUp() override {
    folder_ = project_folder("kept");
    const Json desk = answer_value(host().call("vantor_desk_open_folder", {{"request", {{"folder", folder_}}}}));
    chat_ = desk["deskChatId"].get<std::string>();
    ASSERT_FALSE(chat_.empty());
  }

  std::string start(const std::string& command) {
    const Json started =
        answer_value(host().call("vantor_execute_command", {{"command", command}, {"threadId", chat_}}));
    const std::string session = started.value("sessionId", "");
    sessions_.push_back(session);
    return session;
  }

  Json await(const std::string& which, const std::string& session) {
    return kept_packet_of(host().call("vantor_await_terminal_" + which, {{"sessionId", session}}));
  }

  // The next event of that name for the session, as one kept line.
  void keep_next(const std::string& name, const std::string& session) {
    for (;;) {
      auto event = host().next_event(name);
      ASSERT_TRUE(event.has_value()) << name << " " << session;
      if ((*event)["payload"]["sessionId"] != session) continue;
      kept_ += name + " " + (*event)["target"].dump() + " " + (*event)["payload"].dump() + "\n";
      return;
    }
  }

  // The kept lines with what differs from run to run written as placeholders.
  std::string placeheld() const {
    std::string text = kept_;
    for (std::size_t i = 0; i < sessions_.size(); ++i) {
      text = std::regex_replace(text, std::regex(sessions_[i]), "<session-" + std::to_string(i + 1) + ">");
    }
    std::string folder;
    for (char c : folder_) {
      if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) folder += '\\';
      folder += c;
    }
    text = std::regex_replace(text, std::regex(folder), "<folder>");
    text = std::regex_replace(text, std::regex(R"((\\*"pid\\*":)[0-9]+)"), "$1<pid>");
    return text;
  }

  std::string folder_;
  std::string chat_;
  std::vector<std::string> sessions_;
  std::string kept_;
};

TEST_F(TerminalCommandEventsKept, APromptASecondCommandAndAFailingOneReachTheWindowByteForByte) {
  const std::string prompt = start("printf 'name? '; read name; printf 'hello %s\\n' \"$name\"");
  ASSERT_EQ(await("boundary", prompt)["boundary"]["status"], "blocked_for_input");
  keep_next("vantor://terminal-boundary", prompt);
  ASSERT_TRUE(kept_packet_of(host().call("vantor_send_terminal_input", {{"sessionId", prompt}, {"input", "Ada\n"}}))
                  .is_object());
  ASSERT_EQ(await("completion", prompt)["boundary"]["status"], "completed");
  keep_next("vantor://terminal-completion", prompt);

  const std::string second = start("printf 'two\\n'");
  ASSERT_EQ(await("completion", second)["boundary"]["status"], "completed");
  keep_next("vantor://terminal-completion", second);

  const std::string failing = start("printf 'oops\\n' >&2; exit 3");
  ASSERT_EQ(await("completion", failing)["boundary"]["exitCode"], 3);
  keep_next("vantor://terminal-completion", failing);

  const std::string actual = placeheld();
  const auto kept =
      std::filesystem::path(QUORVEX_SOURCE_DIR) / "tests/commands/terminal/fixtures/terminal_commands_events_kept.txt";
  if (std::filesystem::exists(kept) && testing::read_text(kept) == actual) return;
  const auto written = std::filesystem::path(QUORVEX_BUILD_DIR) / "terminal-command-events-kept.txt";
  testing::write_text(written, actual);
  ADD_FAILURE() << "the terminal command events differ from " << kept << "; they are written to " << written;
}

}  // namespace
}  // namespace quorvex::commands
