#include "brain/thread_titles.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/brain_store_fixture.h"

namespace quorvex::brain {
namespace {

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(BrainThreadTitles, CollapseWhitespace) {
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"   fix\tthe   build \n", "fix the build"},
      {"a\u3000b\u00a0c", "a b c"},  // Unicode white space separates words too
      {" \n\t ", ""},
      {repeat("x", 44), repeat("x", 44)},
      {repeat("x", 45), repeat("x", 41) + "..."},
      {repeat("\u00e9", 44), repeat("\u00e9", 44)},  // characters, not bytes
      {repeat("\u00e9", 45), repeat("\u00e9", 41) + "..."},
      // 60 characters of words: the cut counts the joining spaces.
      {repeat("abcd ", 12), repeat("abcd ", 8) + "a..."},
  };
  for (const auto& c : cases) EXPECT_EQ(collapse_whitespace(c.text), c.expected) << c.text;
  EXPECT_EQ(collapse_whitespace(repeat("x", 45)).size(), 44u);
}

TEST(BrainThreadTitles, MessageText) {
  struct Case {
    const char* message;
    std::string expected;
  } cases[] = {
      {R"("plain text")", "plain text"},
      {R"({"content":"hello there"})", "hello there"},
      {R"({"content":["first",{"text":"second"},{"image":"x"},{"text":3},7]})", "first second"},
      {R"({"content":[{"type":"text","text":"Hello"},"world"]})", "Hello world"},
      {R"({"content":{"text":"nested"}})", ""},
      {R"({"text":"no content"})", ""},
      {"42", ""},
      {"null", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(message_text(Json::parse(c.message)), c.expected) << c.message;
  EXPECT_EQ(message_text(std::optional<Json>()), "");
}

class BrainThreadTitlesStore : public quorvex::testing::BrainStoreTest {
 protected:
  void SetUp() override { open_store(); }

  void add_thread(const std::string& id, const std::string& title) {
    insert_row("threads", {{"id", id}, {"title", title}});
  }
  std::string title_of(const std::string& id) { return thread_column(id, "title"); }
};

TEST_F(BrainThreadTitlesStore, RetitleOnlyReplacesPlaceholders) {
  struct Case {
    std::string stored;
    std::optional<std::string_view> default_title;
    bool replaced;
  } cases[] = {
      {"", std::nullopt, true},
      {"   ", std::nullopt, true},
      {"New Chat", std::nullopt, true},
      {"New Thread", std::nullopt, true},
      {"Side chat", std::nullopt, true},
      {" New Chat ", std::nullopt, false},  // compared exactly
      {"new chat", std::nullopt, false},
      {"My own title", std::nullopt, false},
      {"Draft", std::nullopt, false},
      {"Draft", "  Draft ", true},  // the default is trimmed, the stored title is not
      {" Draft", "Draft", false},
      {"My own title", "", false},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string id = "t" + std::to_string(n++);
    add_thread(id, c.stored);
    auto changed = retitle_thread_if_placeholder(db(), id, "Better", c.default_title);
    ASSERT_TRUE(changed.ok()) << changed.error();
    EXPECT_EQ(*changed, c.replaced) << "'" << c.stored << "'";
    EXPECT_EQ(title_of(id), c.replaced ? "Better" : c.stored);
  }
}

TEST_F(BrainThreadTitlesStore, RetitleIgnoresEmptyTitleBlankIdAndMissingThread) {
  add_thread("t", "New Chat");
  EXPECT_FALSE(retitle_thread_if_placeholder(db(), "t", "", std::nullopt).value_or(true));
  EXPECT_FALSE(retitle_thread_if_placeholder(db(), "  ", "X", std::nullopt).value_or(true));
  EXPECT_FALSE(retitle_thread_if_placeholder(db(), "other", "X", std::nullopt).value_or(true));
  EXPECT_EQ(title_of("t"), "New Chat");
  // The title is bound unchanged, even with blanks around it.
  EXPECT_TRUE(retitle_thread_if_placeholder(db(), "t", " spaced ", std::nullopt).value_or(false));
  EXPECT_EQ(title_of("t"), " spaced ");
}

TEST_F(BrainThreadTitlesStore, SaveGeneratedTitleReturnsTheUpdatedThread) {
  add_thread("t", "New Chat");
  add_thread("mine", "Chosen by me");
  auto saved = save_generated_thread_title(store(), "  t ", "  Tidy   the\nimports  ");
  ASSERT_TRUE(saved.ok()) << saved.error();
  ASSERT_TRUE(saved->has_value());
  EXPECT_EQ((**saved)["id"], "t");
  EXPECT_EQ((**saved)["title"], "Tidy the imports");
  EXPECT_FALSE((**saved).contains("turns"));
  EXPECT_EQ(title_of("t"), "Tidy the imports");

  auto kept = save_generated_thread_title(store(), "mine", "Other");
  ASSERT_TRUE(kept.ok());
  EXPECT_FALSE(kept->has_value());
  EXPECT_EQ(title_of("mine"), "Chosen by me");
}

TEST_F(BrainThreadTitlesStore, BlankInputsOpenNoStore) {
  // On a closed store object any use of the store fails: these answer before it.
  HistoryStore& nowhere = store();
  nowhere.close();
  for (auto [id, title] : {std::pair{"t", " \n "}, std::pair{"  ", "Title"}}) {
    auto saved = save_generated_thread_title(nowhere, id, title);
    ASSERT_TRUE(saved.ok());
    EXPECT_FALSE(saved->has_value());
    auto set = set_thread_title_if_placeholder(nowhere, id, title, std::nullopt);
    ASSERT_TRUE(set.ok());
    EXPECT_FALSE(set->has_value());
  }
  EXPECT_FALSE(thread_title_is_placeholder(nowhere, " ", std::nullopt).value_or(true));
}

TEST_F(BrainThreadTitlesStore, SetTitleHonoursTheDefaultAndOnlyTrims) {
  add_thread("t", "Draft");
  auto generated = save_generated_thread_title(store(), "t", "Topic");
  ASSERT_TRUE(generated.ok());
  EXPECT_FALSE(generated->has_value());  // no default: "Draft" is a real title

  std::string long_title = "  " + std::string(50, 'x') + "  ";
  auto set = set_thread_title_if_placeholder(store(), "t", long_title, "Draft");
  ASSERT_TRUE(set.ok()) << set.error();
  ASSERT_TRUE(set->has_value());
  EXPECT_EQ(title_of("t"), std::string(50, 'x'));  // no 44-character cut
}

TEST_F(BrainThreadTitlesStore, PlaceholderTestTrims) {
  add_thread("spaced", " New Chat ");
  add_thread("blank", "  ");
  add_thread("real", "Real");
  add_thread("draft", "Draft ");
  auto is_placeholder = [&](const char* id, std::optional<std::string_view> default_title = std::nullopt) {
    auto answer = thread_title_is_placeholder(store(), id, default_title);
    EXPECT_TRUE(answer.ok()) << answer.error();
    return answer.value_or(false);
  };
  EXPECT_TRUE(is_placeholder("spaced"));
  EXPECT_TRUE(is_placeholder("blank"));
  EXPECT_FALSE(is_placeholder("real"));
  EXPECT_FALSE(is_placeholder("missing"));
  EXPECT_FALSE(is_placeholder("draft"));
  EXPECT_TRUE(is_placeholder("draft", " Draft"));
  EXPECT_FALSE(is_placeholder("real", ""));
}

}  // namespace
}  // namespace quorvex::brain
