#include "brain/thread_create.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>

#include "brain/model_call_traces.h"
#include "brain/thread_load.h"
#include "brain/turn_upsert.h"
#include "support/time.h"
#include "testing/brain_store_fixture.h"

namespace quorvex::brain {
namespace {

using records::stored::CreateThreadArgs;

class BrainThreadCreate : public quorvex::testing::BrainStoreTest {
 protected:
  static CreateThreadArgs args(std::optional<std::string> title = std::nullopt) {
    return CreateThreadArgs{"/work/project", std::move(title), std::nullopt};
  }

  Json create(const CreateThreadArgs& a, const std::optional<Json>& source = std::nullopt) {
    auto created = create_thread(store(), a, source);
    EXPECT_TRUE(created.ok()) << created.error();
    return created.ok() ? *created : Json();
  }

  Json traces_of(const std::string& turn_id) { return load_turn_model_call_traces(db(), turn_id); }

  // A stored thread with two turns: metadata and traces on both, traces in the store only.
  Json stored_source() {
    Json first = Json::parse(R"({"id": "src-1", "userMessage": {"id": "m1", "content": "Tidy up"},
      "metadata": {"hostTurn": true, "plan": {"steps": [1, 2]}},
      "modelCallTraces": [{"model": "a", "iteration": 1, "response": {"usage": {"prompt_tokens": 7}}},
                          {"model": "b", "iteration": 2}],
      "rawEvents": [{"id": "e1", "type": "message", "role": "assistant", "content": "done"}]})");
    Json second = Json::parse(R"({"id": "src-2", "userMessage": {"id": "m2", "content": "More"},
      "metadata": {"note": "x"}, "modelCallTraces": [{"model": "c"}]})");
    for (const Json& turn : {first, second}) {
      auto st = upsert_brain_turn(store(), "source", turn);
      EXPECT_TRUE(st.ok()) << st.error();
    }
    exec(
        "UPDATE threads SET title = 'Refactor', status = 'archived', summary = 'S', "
        "tags_json = '[\"t\"]', metadata_json = '{\"k\":1}' WHERE id = 'source'");
    auto loaded = load_thread_with_turns(db(), "source");
    EXPECT_TRUE(loaded.ok() && loaded->has_value()) << (loaded.ok() ? "no thread" : loaded.error());
    return loaded.ok() && loaded->has_value() ? **loaded : Json();
  }
};

TEST_F(BrainThreadCreate, AFreshThreadIsAnEmptySideChat) {
  const Json thread = create(args());
  EXPECT_TRUE(std::regex_match(thread["id"].get<std::string>(), std::regex("thread-[0-9a-f]{32}")));
  EXPECT_EQ(thread["title"], "Side chat");
  EXPECT_EQ(thread["status"], "active");
  EXPECT_EQ(thread["summary"], "");
  EXPECT_EQ(thread["tags"], Json::array());
  EXPECT_EQ(thread["ledger"], Json::array());
  EXPECT_EQ(thread["turns"], Json::array());
  EXPECT_TRUE(thread["model"].is_null());
  ASSERT_TRUE(thread["createdAt"].is_string());
  EXPECT_TRUE(parse_rfc3339(thread["createdAt"].get<std::string>()).has_value());
  EXPECT_EQ(thread["createdAt"], thread["updatedAt"]);

  EXPECT_EQ(create(args("  New Chat  "))["title"], "New Chat");
  EXPECT_EQ(create(args(" \t "))["title"], "Side chat");
  EXPECT_NE(create(args())["id"], thread["id"]);
}

TEST_F(BrainThreadCreate, AForkIsTitledFromTheGivenOrTheSourceTitle) {
  struct Case {
    Json source_title;  // null: no title key
    std::optional<std::string> given;
    const char* expected;
  };
  const Case cases[] = {
      {"Refactor", std::nullopt, "Refactor (fork)"},
      {"Refactor", " Mine ", "Mine"},
      {"New Thread", std::nullopt, "Side chat"},
      {"New Chat", std::nullopt, "Side chat"},
      {"Side chat", std::nullopt, "Side chat"},
      {"", std::nullopt, "Side chat"},
      {nullptr, std::nullopt, "Side chat"},
      {42, std::nullopt, "Side chat"},
      {" New Chat", std::nullopt, " New Chat (fork)"},
  };
  for (const auto& c : cases) {
    Json source = {{"id", "source"}, {"status", "archived"}, {"summary", "S"}, {"turns", "not a list"}};
    if (!c.source_title.is_null()) source["title"] = c.source_title;
    const Json fork = create(args(c.given), source);
    EXPECT_EQ(fork["title"], c.expected) << c.source_title.dump();
    EXPECT_EQ(fork["status"], "archived");
    EXPECT_EQ(fork["summary"], "S");
    EXPECT_EQ(fork["turns"], Json::array());
  }
}

// Forking a thread as the load gives it back: the copies keep the source turns' metadata and
// their stored traces, under new turn ids, in order.
TEST_F(BrainThreadCreate, AForkOfALoadedThreadCarriesMetadataAndTraces) {
  const Json source = stored_source();
  ASSERT_EQ(source["turns"].size(), 2u);
  const Json fork = create(args(), source);

  EXPECT_EQ(fork["title"], "Refactor (fork)");
  EXPECT_EQ(fork["tags"], Json::array({"t"}));
  EXPECT_EQ(fork["metadata"], Json({{"k", 1}}));
  ASSERT_EQ(fork["turns"].size(), 2u);
  std::set<std::string> ids;
  for (std::size_t i = 0; i < 2; ++i) {
    const Json& copy = fork["turns"][i];
    const Json& original = source["turns"][i];
    const std::string id = copy["id"].get<std::string>();
    EXPECT_TRUE(std::regex_match(id, std::regex("turn-[0-9a-f]{32}"))) << id;
    ids.insert(id);
    Json copy_rest = copy;
    Json original_rest = original;
    copy_rest.erase("id");
    original_rest.erase("id");
    EXPECT_EQ(copy_rest, original_rest) << i;  // metadata, message, events, usage
    EXPECT_EQ(traces_of(id), traces_of(original["id"].get<std::string>())) << i;
  }
  EXPECT_EQ(ids.size(), 2u);
  EXPECT_EQ(fork["turns"][0]["hostTurn"], true);
  EXPECT_EQ(traces_of(fork["turns"][0]["id"].get<std::string>()).size(), 2u);
  const std::string fork_id = fork["id"].get<std::string>();
  EXPECT_EQ(count("SELECT COUNT(*) FROM turns WHERE thread_id = '" + fork_id + "' AND turn_index IN (0, 1)"),
            2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM turns WHERE thread_id = 'source'"), 2);  // the source is untouched
}

TEST_F(BrainThreadCreate, TracesGivenWithATurnAreKeptAsGiven) {
  Json source = stored_source();
  source["turns"][0]["modelCallTraces"] = Json::array();
  source["turns"][1]["modelCallTraces"] = Json::parse(R"([{"model": "z"}])");
  const Json fork = create(args(), source);
  EXPECT_EQ(traces_of(fork["turns"][0]["id"].get<std::string>()), Json::array());
  const Json second = traces_of(fork["turns"][1]["id"].get<std::string>());
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0]["model"], "z");
}

TEST_F(BrainThreadCreate, RefusedSourcesStoreNothing) {
  struct Case {
    Json source;
    const char* error;
  };
  const Case cases[] = {
      {Json::array({1}), "thread.id is required"},
      {"thread", "thread.id is required"},
      {Json::parse(R"({"title": "T", "turns": [{"id": "a"}, 5]})"), "turn.id is required"},
  };
  for (const auto& c : cases) {
    auto created = create_thread(store(), args(), c.source);
    ASSERT_FALSE(created.ok()) << c.source.dump();
    EXPECT_EQ(created.error(), c.error);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM threads"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM turns"), 0);
}

}  // namespace
}  // namespace quorvex::brain
