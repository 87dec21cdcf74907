// An insert before or after exact text, called by the model in a chat turn that offers exact-text edits
// (a file was read in the turn), through the test host and the scripted provider on 127.0.0.1: in a
// window chat and in a Roduzazed chat the file changes, and the model hears the edit landed. Before a file
// is read the turn offers no edits, and the call changes nothing.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testing/host_turn_fixture.h"

namespace quorvex::host_turn::exact_text_insert {
namespace {

using testing::answer_value;
using testing::ProviderRequest;
using testing::ReplyScript;
using testing::TurnEvents;

constexpr const char* kOriginal = "export const total = 1;\n// tally\nexport const unit = 3;\n";

Json insert_call(const std::string& place) {
  return Json{{"path", "src/app.ts"}, {"exact_text", "// tally"}, {"text", "\n// counted"}, {"prepend_or_append", place}};
}

std::optional<Json> approve(const Json& request) {
  if (request.value("action", std::string()) == "host_turn_file_edit_approval")
    return Json{{"ok", true}, {"approved", true}};
  return std::nullopt;
}

struct InsertCase {
  const char* name;
  bool roduzazed;
  const char* place;
  const char* expected;
};

class ExactTextInsert : public testing::HostTurnTest {
 protected:
  void SetUp() override {
    write_project_file("src/app.ts", kOriginal);
    // Side calls (a title, the turn's preparation) get a plain reply; the turn's own requests the script.
    provider_.set_chooser([scripts = scripts_, guard = guard_](const ProviderRequest& asked) {
      if (!asked.body.value("stream", false) || testing::is_mise_request(asked))
        return ReplyScript::json_reply(ReplyScript::chat_completion_json("Chat"));
      std::lock_guard lock(*guard);
      if (scripts->empty()) return ReplyScript::http_error(500, R"({"error":{"message":"nothing scripted"}})");
      ReplyScript next = std::move(scripts->front());
      scripts->pop_front();
      return next;
    });
  }
  void script(ReplyScript reply) {
    std::lock_guard lock(*guard_);
    scripts_->push_back(std::move(reply));
  }
  std::vector<ProviderRequest> streamed() const {
    std::vector<ProviderRequest> out;
    for (ProviderRequest& request : turn_requests())
      if (request.body.value("stream", false)) out.push_back(std::move(request));
    return out;
  }
  void bind(const std::string& chat) {
    answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", chat}, {"folder", folder_}}}}));
    answer_value(host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
  }
  TurnEvents run(const std::string& chat, const std::string& text, bool roduzazed) {
    bind(chat);
    Json request = start_request(chat, text);
    if (roduzazed) request["request"]["mode"] = "Roduzazed";
    start(request);
    return until_seal(approve);
  }

  std::shared_ptr<std::deque<ReplyScript>> scripts_ = std::make_shared<std::deque<ReplyScript>>();
  std::shared_ptr<std::mutex> guard_ = std::make_shared<std::mutex>();
};

TEST_F(ExactTextInsert, TheInsertLandsInTheFileAndTheModelHearsIt) {
  // Each case in a chat of its own; the window chat's last, as its title may seal it once more.
  const std::vector<InsertCase> cases = {
      {"roduzazed append", true, "append", "export const total = 1;\n// tally\n// counted\nexport const unit = 3;\n"},
      {"roduzazed prepend", true, "prepend", "export const total = 1;\n\n// counted// tally\nexport const unit = 3;\n"},
      {"window append", false, "append", "export const total = 1;\n// tally\n// counted\nexport const unit = 3;\n"},
  };
  std::size_t seen = 0;
  for (const InsertCase& each : cases) {
    SCOPED_TRACE(each.name);
    write_project_file("src/app.ts", kOriginal);
    script(testing::tool_reply("c_read", "workspace_read_files", {{"paths", {"src/app.ts"}}}));
    script(
        testing::tool_reply("c_add", "files_prepend_or_append_to_exact_match_text", insert_call(each.place)));
    script(testing::text_reply("Noted."));
    EXPECT_EQ(run(std::string("chat-") + each.place + (each.roduzazed ? "-job" : "-window"), "Note the count.",
                  each.roduzazed).seal["status"], "turn_complete");
    EXPECT_EQ(read_project_file("src/app.ts"), each.expected);

    const auto requests = streamed();
    ASSERT_EQ(requests.size(), seen + 3);
    const std::string heard = testing::tool_message(requests[seen + 2].body, "c_add");
    EXPECT_NE(heard, testing::kNoToolMessage);
    EXPECT_EQ(heard.find("no tippable typed result"), std::string::npos) << heard;
    EXPECT_NE(heard.find("counted"), std::string::npos) << heard;
    seen = requests.size();
  }
}

TEST_F(ExactTextInsert, BeforeAnyFileIsReadTheInsertChangesNothing) {
  script(testing::tool_reply("c_add", "files_prepend_or_append_to_exact_match_text", insert_call("append")));
  script(testing::text_reply("Noted."));
  EXPECT_EQ(run("chat-unread", "Note the count.", false).seal["status"], "turn_complete");
  EXPECT_EQ(read_project_file("src/app.ts"), kOriginal);
}

}  // namespace
}  // namespace quorvex::host_turn::exact_text_insert
