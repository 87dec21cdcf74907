// The snippet commands end to end: calls sent to the test host as a page would send them, answered
// from a snippet library in the host's temporary data folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "support/json.h"
#include "testing/file_text.h"
#include "testing/host_test.h"
#include "testing/brain_notice_reader.h"

namespace quorvex::commands {
namespace {

using testing::answer_error;
using testing::answer_value;
using testing::TestHostProcess;

std::vector<std::string> contents_of(const Json& list) {
  std::vector<std::string> contents;
  if (!list.is_array()) {
    ADD_FAILURE() << "not a list: " << list.dump();
    return contents;
  }
  for (const Json& record : list) contents.push_back(record["content"].get<std::string>());
  return contents;
}

bool library_exists_under(const std::filesystem::path& home) {
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(home, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->path().filename() == "snippets.sqlite") return true;
  }
  return false;
}

class SnippetCommandsHost : public testing::HostTest {};

TEST_F(SnippetCommandsHost, StashSearchReadEditArchiveAndHide) {
  TestHostProcess& host = this->host();

  const Json first = answer_value(host.call(
      "vantor_stash_snippet",
      Json{{"input", {{"content", "Use 50% less"}, {"note", " tip "}, {"conversationId", "thread-1"},
                      {"messageId", ""}, {"sourceRole", "assistant"}, {"agentVisible", false}}}}));
  ASSERT_TRUE(first.is_object());
  const std::string id = first["id"].get<std::string>();
  EXPECT_EQ(first["note"], "tip");
  EXPECT_EQ(first["creator"], "user");
  EXPECT_EQ(first["conversationId"], "thread-1");
  EXPECT_FALSE(first.contains("messageId"));
  EXPECT_EQ(first["sourceRole"], "assistant");
  EXPECT_EQ(first["agentVisible"], false);
  EXPECT_EQ(first["createdAt"], first["updatedAt"]);
  EXPECT_TRUE(library_exists_under(root()));

  const Json agent = answer_value(host.call(
      "vantor_stash_snippet",
      Json{{"input", {{"content", "500 items"}, {"agentVisible", false}}}, {"creator", " agent "}}));
  EXPECT_EQ(agent["creator"], "agent");
  EXPECT_EQ(agent["agentVisible"], true);
  answer_value(host.call("vantor_stash_snippet", Json{{"input", {{"content", "a_b"}}}, {"creator", nullptr}}));

  // Search: literal wildcards, agent filter, limits.
  EXPECT_EQ(contents_of(answer_value(host.call("vantor_search_snippets", Json{{"query", "50%"}}))),
            std::vector<std::string>{"Use 50% less"});
  EXPECT_EQ(contents_of(answer_value(host.call("vantor_search_snippets", Json{{"query", "A_B"}}))),
            std::vector<std::string>{"a_b"});
  EXPECT_EQ(contents_of(answer_value(host.call("vantor_search_snippets", Json{{"query", "  "}}))).size(), 3u);
  EXPECT_EQ(contents_of(answer_value(host.call("vantor_search_snippets", Json{{"query", ""}, {"limit", 0}}))).size(),
            1u);
  EXPECT_EQ(contents_of(answer_value(host.call("vantor_search_snippets", Json{{"query", "5"}, {"forAgent", true}}))),
            std::vector<std::string>{"500 items"});

  // Read: user and agent variants.
  EXPECT_EQ(answer_value(host.call("vantor_read_snippet", Json{{"id", id}}))["content"], "Use 50% less");
  EXPECT_TRUE(answer_value(host.call("vantor_read_snippet", Json{{"id", id}, {"forAgent", true}})).is_null());
  EXPECT_TRUE(answer_value(host.call("vantor_read_snippet", Json{{"id", "missing"}})).is_null());

  // Visibility and text edits.
  EXPECT_EQ(answer_value(host.call("vantor_set_snippet_agent_visible", Json{{"id", id}, {"agentVisible", true}}))
                ["agentVisible"],
            true);
  const Json edited =
      answer_value(host.call("vantor_update_snippet_text", Json{{"id", id}, {"content", "Use less"}, {"note", ""}}));
  EXPECT_EQ(edited["content"], "Use less");
  EXPECT_EQ(edited["createdAt"], first["createdAt"]);

  // Archive hides it; restoring brings it back.
  const Json archived = answer_value(host.call("vantor_set_snippet_archived", Json{{"id", id}, {"archived", true}}));
  EXPECT_EQ(archived["id"], id);
  EXPECT_TRUE(answer_value(host.call("vantor_read_snippet", Json{{"id", id}})).is_null());
  EXPECT_EQ(answer_error(host.call("vantor_update_snippet_text", Json{{"id", id}, {"content", "x"}, {"note", ""}})),
            "active snippet not found: " + id);
  EXPECT_EQ(answer_error(host.call("vantor_set_snippet_agent_visible", Json{{"id", id}, {"agentVisible", false}})),
            "active snippet not found: " + id);
  answer_value(host.call("vantor_set_snippet_archived", Json{{"id", id}, {"archived", false}}));
  EXPECT_EQ(contents_of(answer_value(host.call("vantor_search_snippets", Json{{"query", "use"}}))),
            std::vector<std::string>{"Use less"});

  EXPECT_EQ(host.close_and_wait().exit_code, 0);
}

TEST_F(SnippetCommandsHost, RefusedCallsAnswerTheirErrors) {
  TestHostProcess& host = this->host();
  // A creator refused before the library is opened leaves no file behind.
  EXPECT_EQ(answer_error(host.call("vantor_stash_snippet", Json{{"input", {{"content", "x"}}}, {"creator", "Agent"}})),
            "invalid snippet creator: Agent");
  EXPECT_FALSE(library_exists_under(root()));

  struct Case {
    std::string command;
    Json args;
    std::string error;
  };
  const Case cases[] = {
      {"vantor_stash_snippet", Json{{"input", {{"note", "x"}}}},
       "invalid args `input` for command `vantor_stash_snippet`: missing field `content`"},
      {"vantor_stash_snippet", Json{{"input", {{"content", " "}}}}, "snippet content is empty"},
      {"vantor_stash_snippet", Json{{"input", {{"content", "x"}, {"sourceRole", "system"}}}},
       "snippet sourceRole must be user or assistant"},
      {"vantor_search_snippets", Json::object(), "command vantor_search_snippets missing required key query"},
      {"vantor_set_snippet_archived", Json{{"id", "missing"}, {"archived", true}}, "snippet not found: missing"},
      {"vantor_update_snippet_text", Json{{"id", "missing"}, {"content", "x"}, {"note", ""}},
       "active snippet not found: missing"},
  };
  for (const Case& c : cases) EXPECT_EQ(answer_error(host.call(c.command, c.args)), c.error) << c.command;

  // Limits that are no unsigned 32-bit integer are argument errors.
  for (const Json& limit : {Json(-1), Json(2.5)}) {
    const std::string error = answer_error(host.call("vantor_search_snippets", Json{{"query", ""}, {"limit", limit}}));
    EXPECT_EQ(error.rfind("invalid args `limit` for command `vantor_search_snippets`: ", 0), 0u) << error;
  }
  EXPECT_EQ(host.close_and_wait().exit_code, 0);
}

TEST_F(SnippetCommandsHost, LibraryThatIsNoDatabaseIsSetAsideAndAFreshOneServes) {
  // The library sits in the shell's data folder: the desktop data home joined with the bundle id.
  const std::filesystem::path library =
      root() / "data" / std::string(app::kBundleIdentifier) / "snippets.sqlite";
  std::filesystem::create_directories(library.parent_path());
  const std::string garbage = "not a snippet library\n" + std::string(8192, '#');
  std::ofstream(library, std::ios::binary) << garbage;
  TestHostProcess& host = this->host();

  const Json stashed = answer_value(host.call("vantor_stash_snippet", Json{{"input", {{"content", "fresh"}}}}));
  EXPECT_EQ(stashed["content"], "fresh");
  std::vector<std::filesystem::path> aside;
  for (const auto& entry : std::filesystem::directory_iterator(library.parent_path())) {
    if (entry.path().filename().string().rfind("snippets.unreadable-", 0) == 0) aside.push_back(entry.path());
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(aside[0].extension(), ".sqlite");
  EXPECT_EQ(testing::read_text(aside[0]), garbage) << "the old file keeps its bytes";

  const auto set_aside_notices = [&host] {
    std::vector<Json> payloads;
    for (const Json& line : host.events()) {
      if (line["event"] != "vantor://desktop-brain-notify") continue;
      const Status read = testing::read_brain_notice(line["payload"]);
      EXPECT_TRUE(read.ok()) << read.error();
      payloads.push_back(line["payload"]);
    }
    return payloads;
  };
  const std::vector<Json> notices = set_aside_notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], (Json{{"action", "store_set_aside"},
                              {"store", "snippets"},
                              {"path", library.string()},
                              {"setAsidePath", aside[0].string()},
                              {"reason", "file is not a database"}}));

  // Later calls work on the fresh library and set nothing else aside.
  EXPECT_EQ(contents_of(answer_value(host.call("vantor_search_snippets", Json{{"query", ""}}))),
            std::vector<std::string>{"fresh"});
  EXPECT_EQ(set_aside_notices().size(), 1u);
  EXPECT_EQ(host.close_and_wait().exit_code, 0);
}

}  // namespace
}  // namespace quorvex::commands
