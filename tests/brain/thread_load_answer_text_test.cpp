// The thread and feed answers written item by item are byte for byte the text
// of the whole value written at once, as the load commands answered before:
// the feed's text is written from the rows without building the items, so
// every member an item may have (lifted labels, images, summarised arguments,
// an empty content) is among the rows here.

#include <gtest/gtest.h>

#include <string>

#include "brain/brain_open.h"
#include "brain/conversation_feed.h"
#include "brain/thread_load.h"
#include "brain/turn_upsert.h"
#include "support/json.h"
#include "testing/brain_store_fixture.h"
#include "testing/brain_turn_fixture.h"

namespace quorvex::brain {
namespace {

class ThreadAnswerTextTest : public quorvex::testing::BrainStoreTest {
 protected:
  void SetUp() override {
    for (int index = 0; index < 3; ++index) {
      ASSERT_TRUE(upsert_brain_turn(store(), "th", quorvex::testing::sample_tool_turn(index)).ok());
    }
    // Text a writer can get wrong: escapes, control characters, the separators
    // scripts must not hold raw, characters beyond ASCII, floats, and a legacy
    // runtime tool event that the thread load expands into two events.
    Json odd = {{"id", "odd"},
                {"userMessage", {{"role", "user"}, {"content", "tab\there \"quoted\" back\\slash"}}},
                {"tokenUsage", {{"prompt", 7}, {"completion", 3}, {"cost", 0.1}}},
                {"metadata", {{"ratio", 2.5}, {"whole", 3.0}, {"tiny", 1e-7}, {"big", 1e21}}},
                {"rawEvents",
                 {{{"id", "m1"},
                   {"type", "message"},
                   {"role", "assistant"},
                   {"content", "line\u2028para\u2029 \x01 caf\u00e9 \U0001F600 </script>"},
                   {"metadata", {{"label", " spaced "}, {"score", -0.25}}}},
                  {{"id", "shown"},
                   {"type", "message"},
                   {"role", "user"},
                   {"content", ""},
                   {"images", {{{"url", "data:image/png;base64,AA=="}, {"name", "a.png"}}}}},
                  {{"id", "edit"},
                   {"type", "tool_call"},
                   {"toolCallId", "edit"},
                   {"name", "edit_file"},
                   {"args", {{"path", "a.txt"}, {"newContent", "x\ny"}, {"nested", {{"oldContent", nullptr}}}}},
                   {"metadata", {{"label", "  Edit a.txt "}, {"wireKind", " edit "}, {"Zeta", 1}}}},
                  {{"id", "legacy"},
                   {"type", "tool"},
                   {"name", "shell"},
                   {"status", "done"},
                   {"args", {{"cmd", "ls"}, {"content", "abc"}}},
                   {"result", {{"code", 0}}}}}}};
    ASSERT_TRUE(upsert_brain_turn(store(), "th", odd).ok());
    exec("INSERT INTO threads (id, title) VALUES ('bare', 'Nothing yet');"
         "UPDATE threads SET tags_json = '[\"b\",\"a\"]', metadata_json = '{\"z\":1,\"a\":[null,true]}' "
         "WHERE id = 'th';");
  }
};

TEST_F(ThreadAnswerTextTest, ThreadTextIsTheWholeValuesText) {
  auto db = store().reader();
  ASSERT_TRUE(db.ok()) << db.error();
  for (const std::string thread : {"th", "bare"}) {
    auto whole = load_thread_with_turns(*db, thread);
    ASSERT_TRUE(whole.ok() && whole->has_value()) << thread;
    auto expected = to_json_text(**whole);
    ASSERT_TRUE(expected.ok()) << expected.error();
    auto text = load_thread_text(*db, thread);
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_EQ(*text, *expected) << thread;
  }
  auto missing = load_thread_text(*db, "nobody");
  ASSERT_TRUE(missing.ok()) << missing.error();
  EXPECT_EQ(*missing, "null");
}

TEST_F(ThreadAnswerTextTest, FeedTextIsTheWholeListsText) {
  for (const std::string thread : {"th", "bare", "nobody"}) {
    auto items = load_conversation_feed(store(), thread);
    ASSERT_TRUE(items.ok()) << items.error();
    auto expected = to_json_text(Json(*items));
    ASSERT_TRUE(expected.ok()) << expected.error();
    auto text = load_conversation_feed_text(store(), thread);
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_EQ(*text, *expected) << thread;
    if (thread != "th") continue;
    for (const char* member : {R"("label":"Edit a.txt")", R"("wireKind":"edit")", R"("images":[{)",
                               R"("newContentChars":3)", R"("content":"")"}) {
      EXPECT_NE(text->find(member), std::string::npos) << member;
    }
  }
}

TEST_F(ThreadAnswerTextTest, TextThatIsNotUtf8FailsAsTheWholeValueDoes) {
  exec("UPDATE raw_events SET content = CAST(X'61FF62' AS TEXT) WHERE id = 'm1'");
  auto db = store().reader();
  ASSERT_TRUE(db.ok()) << db.error();
  auto whole = load_thread_with_turns(*db, "th");
  ASSERT_TRUE(whole.ok() && whole->has_value());
  auto expected = to_json_text(**whole);
  ASSERT_FALSE(expected.ok());
  auto text = load_thread_text(*db, "th");
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error(), expected.error());

  auto items = load_conversation_feed(store(), "th");
  ASSERT_TRUE(items.ok()) << items.error();
  auto feed_expected = to_json_text(Json(*items));
  ASSERT_FALSE(feed_expected.ok());
  auto feed_text = load_conversation_feed_text(store(), "th");
  ASSERT_FALSE(feed_text.ok());
  EXPECT_EQ(feed_text.error(), feed_expected.error());
}

}  // namespace
}  // namespace quorvex::brain
