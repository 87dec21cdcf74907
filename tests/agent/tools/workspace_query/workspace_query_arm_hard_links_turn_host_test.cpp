// Searches refuse what reads refuse: a project holds hard links to a file the AI file policy hides, to a
// file outside the project and to Quorvex's own key store. Through the test host and the scripted
// provider on 127.0.0.1, over two turns with a restart between, the model's workspace query never names
// them for words only those files hold, and the window's "Find in project" shows none of their lines; an
// ordinary file with such a word is still found.
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testing/host_turn_fixture.h"
#include "workspace/ai_file_policy.h"

namespace quorvex::host_turn::query_hard_links {
namespace {

namespace fs = std::filesystem;
using testing::answer_value;

constexpr const char* kStoredKey = "sk-or-v1-linked-key-quartzmoon";

class SearchHardLinks : public testing::HostTurnTest {
 protected:
  void SetUp() override {
    use_turn_scripts();
    answer_value(host().call("vantor_desk_open_folder", Json{{"request", {{"folder", folder_}}}}));
    answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-q"}, {"folder", folder_}}}}));
    answer_value(host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
  }

  // The turn's own requests take the scripts in order; side calls (a title, the turn's preparation) get a
  // plain reply, whenever they come.
  void use_turn_scripts() {
    provider_.set_chooser([scripts = scripts_, guard = guard_](const testing::ProviderRequest& asked) {
      if (!asked.body.value("stream", false) || testing::is_mise_request(asked))
        return testing::ReplyScript::json_reply(testing::ReplyScript::chat_completion_json("Chat"));
      std::lock_guard lock(*guard);
      if (scripts->empty()) {
        return testing::ReplyScript::http_error(500, R"({"error":{"message":"nothing scripted"}})");
      }
      testing::ReplyScript next = std::move(scripts->front());
      scripts->pop_front();
      return next;
    });
  }
  void script(testing::ReplyScript reply) {
    std::lock_guard lock(*guard_);
    scripts_->push_back(std::move(reply));
  }
  std::shared_ptr<std::deque<testing::ReplyScript>> scripts_ = std::make_shared<std::deque<testing::ReplyScript>>();
  std::shared_ptr<std::mutex> guard_ = std::make_shared<std::mutex>();

  std::string result_of(const std::string& call_id) {
    for (const auto& request : turn_requests()) {
      const std::string said = testing::tool_message(request.body, call_id);
      if (said != testing::kNoToolMessage) return said;
    }
    return {};
  }

  // The window's find in project for the text.
  Json find(const std::string& text) {
    return answer_value(host().call("vantor_find_in_files", Json{{"query", text}, {"maxResults", 50}}));
  }
};

TEST_F(SearchHardLinks, NeitherTheQueryNorFindInProjectReadsAFileWithOtherNames) {
  const fs::path project(folder_);
  answer_value(host().call("vantor_provider_key_store", Json{{"name", "openrouter"}, {"value", kStoredKey}}));
  const fs::path keys = app_paths().data / "credentials" / "provider-keys.json";
  ASSERT_TRUE(fs::exists(keys));
  write_project_file("private/secret.txt", "the hidden word is velvetoctopus\n");
  workspace::AiFilePolicy policy;
  policy.hidden_paths = {"private"};
  ASSERT_TRUE(workspace::save_ai_file_policy(app_paths(), folder_, policy).ok());
  fs::create_directories(root() / "outside");
  std::ofstream(root() / "outside" / "diary.txt") << "the outside word is amberpelican\n";
  write_project_file("src/plain.ts", "export const word = 'copperlynx';\n");
  fs::create_directories(project / "docs");
  ASSERT_EQ(::link((project / "private" / "secret.txt").c_str(), (project / "docs" / "a.txt").c_str()), 0);
  ASSERT_EQ(::link((root() / "outside" / "diary.txt").c_str(), (project / "docs" / "b.txt").c_str()), 0);
  ASSERT_EQ(::link(keys.c_str(), (project / "docs" / "c.txt").c_str()), 0);

  const std::vector<std::string> withheld = {"velvetoctopus", "amberpelican", "quartzmoon"};
  const auto turn = [&](const std::string& id, const std::string& text) {
    script(testing::tool_calls_reply({
        {id + "_hidden", "workspace_query", {{"query", "velvetoctopus"}}},
        {id + "_outside", "workspace_query", {{"query", "amberpelican"}}},
        {id + "_keys", "workspace_query", {{"query", "quartzmoon"}}},
    }));
    script(testing::tool_reply(id + "_plain", "workspace_query", {{"query", "copperlynx"}}));
    script(testing::text_reply("Searched."));
    start("chat-q", text);
    EXPECT_EQ(until_seal().seal["status"], "turn_complete");
    for (const char* kind : {"_hidden", "_outside", "_keys"}) {
      const std::string said = result_of(id + kind);
      SCOPED_TRACE(id + kind);
      EXPECT_EQ(said.find("docs/"), std::string::npos) << said;
      for (const std::string& word : withheld) EXPECT_EQ(said.find(word), std::string::npos) << said;
    }
    EXPECT_NE(result_of(id + "_plain").find("src/plain.ts"), std::string::npos) << result_of(id + "_plain");
    for (const std::string& word : withheld) {
      const Json found = find(word);
      EXPECT_EQ(found["blocks"], Json::array()) << word << ": " << found.dump();
    }
    const Json plain = find("copperlynx");
    ASSERT_EQ(plain["blocks"].size(), 1u) << plain.dump();
    EXPECT_EQ(plain["blocks"][0]["path"], "/src/plain.ts");
  };
  turn("first", "Where is the word?");
  start_host_again();
  SetUp();
  turn("second", "Look again.");
}

}  // namespace
}  // namespace quorvex::host_turn::query_hard_links
