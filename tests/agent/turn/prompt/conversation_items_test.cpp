// A stored turn's raw events as conversation items, and the image references of an image list.

#include "agent/turn/prompt/conversation_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brain/history_stores.h"
#include "brain/thread_load.h"
#include "brain/turn_upsert.h"
#include "testing/brain_turn_fixture.h"
#include "testing/temp_dir.h"
#include "agent/turn/prompt/stored_turn_readers.h"

namespace quorvex::turn {
namespace {

Json turn_of(Json events) { return Json{{"id", "t"}, {"rawEvents", std::move(events)}}; }

TEST(ConversationItems, RendersRawEvents) {
  struct Case {
    const char* name;
    Json events;
    Json items;
  };
  const std::vector<Case> cases = {
      {"system and assistant messages; user messages and unknown types give nothing",
       Json::array({{{"type", "system"}, {"id", "s"}, {"content", "note"}, {"createdAt", "c1"}},
                    {{"type", "message"}, {"role", "user"}, {"id", "u"}, {"content", "hi"}},
                    {{"type", "message"},
                     {"role", "assistant"},
                     {"id", "a"},
                     {"content", "yo"},
                     {"metadata", {{"reasoning", true}}}},
                    {{"type", 3}, {"id", "n"}},
                    {{"type", "note"}, {"id", "x"}},
                    "not an object"}),
       Json::array(
           {{{"id", "s"},
             {"type", "system"},
             {"content", "note"},
             {"metadata", nullptr},
             {"createdAt", "c1"}},
            {{"id", "a"}, {"type", "text"}, {"content", "yo"}, {"metadata", {{"reasoning", true}}}}})},
      {"a call shows running until its result merges in; a null error still means error; the call's "
       "createdAt "
       "stays and the missing result name becomes null",
       Json::array(
           {{{"type", "tool_call"}, {"id", "c"}, {"name", "read"}, {"args", {{"p", 1}}}, {"createdAt", "t1"}},
            {{"type", "tool_result"}, {"toolCallId", "c"}, {"error", nullptr}, {"createdAt", "t2"}}}),
       Json::array({{{"id", "c"},
                     {"type", "tool"},
                     {"name", nullptr},
                     {"args", {{"p", 1}}},
                     {"status", "error"},
                     {"metadata", nullptr},
                     {"createdAt", "t1"},
                     {"result", nullptr},
                     {"error", nullptr},
                     {"observation", nullptr}}})},
      {"a call's status of any JSON type is copied; a result's non-string status gives done",
       Json::array({{{"type", "tool_call"}, {"toolCallId", "k"}, {"status", 7}},
                    {{"type", "tool_call"}, {"toolCallId", "m"}},
                    {{"type", "tool_result"},
                     {"toolCallId", "m"},
                     {"status", false},
                     {"result", "ok"},
                     {"createdAt", "late"}}}),
       Json::array({{{"id", "k"},
                     {"type", "tool"},
                     {"name", nullptr},
                     {"args", nullptr},
                     {"status", 7},
                     {"metadata", nullptr}},
                    {{"id", "m"},
                     {"type", "tool"},
                     {"name", nullptr},
                     {"args", nullptr},
                     {"status", "done"},
                     {"metadata", nullptr},
                     {"result", "ok"},
                     {"error", nullptr},
                     {"observation", nullptr},
                     {"createdAt", "late"}}})},
      {"a result without a call stands alone and later results merge into it",
       Json::array({{{"type", "tool_result"}, {"id", "r"}, {"status", "running"}, {"createdAt", "a"}},
                    {{"type", "tool_result"},
                     {"id", "r"},
                     {"status", "completed"},
                     {"result", "x"},
                     {"createdAt", "b"}}}),
       Json::array({{{"id", "r"},
                     {"type", "tool"},
                     {"name", nullptr},
                     {"status", "completed"},
                     {"result", "x"},
                     {"error", nullptr},
                     {"observation", nullptr},
                     {"metadata", nullptr},
                     {"createdAt", "a"}}})},
      {"a key that is not a string is the empty key, toolCallId first even when it is not a string",
       Json::array({{{"type", "tool_call"}, {"toolCallId", 5}, {"id", "ignored"}, {"name", "a"}},
                    {{"type", "tool_result"}, {"id", 9}, {"name", "b"}}}),
       Json::array({{{"id", ""},
                     {"type", "tool"},
                     {"name", "b"},
                     {"args", nullptr},
                     {"status", "done"},
                     {"metadata", nullptr},
                     {"result", nullptr},
                     {"error", nullptr},
                     {"observation", nullptr}}})},
      {"a later call with the same key takes the results over",
       Json::array({{{"type", "tool_call"}, {"id", "d"}, {"name", "first"}},
                    {{"type", "tool_call"}, {"id", "d"}, {"name", "second"}},
                    {{"type", "tool_result"}, {"id", "d"}, {"name", "second"}, {"status", "ok"}}}),
       Json::array({{{"id", "d"},
                     {"type", "tool"},
                     {"name", "first"},
                     {"args", nullptr},
                     {"status", "running"},
                     {"metadata", nullptr}},
                    {{"id", "d"},
                     {"type", "tool"},
                     {"name", "second"},
                     {"args", nullptr},
                     {"status", "ok"},
                     {"metadata", nullptr},
                     {"result", nullptr},
                     {"error", nullptr},
                     {"observation", nullptr}}})},
  };
  for (const Case& c : cases) EXPECT_EQ(render_conversation(turn_of(c.events)), c.items) << c.name;
  EXPECT_EQ(render_conversation(Json{{"id", "t"}}), Json::array());
  EXPECT_EQ(render_conversation(turn_of("events")), Json::array());
  EXPECT_EQ(tools::read_last_turn_text(Json{{"id", "t"}}), "");
}

// A turn stored through the brain store and read back renders as the window shows it.
TEST(ConversationItems, RendersARecordedTurn) {
  testing::TempDir dir;
  brain::HistoryStores stores;
  auto store = stores.open(dir.path() / "workspace-history.sqlite");
  ASSERT_TRUE(store.ok()) << store.error();
  ASSERT_TRUE(brain::upsert_brain_turn(**store, "thread-1", testing::sample_tool_turn(4, 1)).ok());
  auto thread = brain::load_stored_thread(**store, "thread-1");
  ASSERT_TRUE(thread.ok() && thread->has_value());
  const Json& turn = (**thread)["turns"][0];

  const std::string stamp = "2026-12-17T10:00:00.000+00:00";
  const std::string path = "src/module_4_0.ts";
  const Json expected =
      Json::array({{{"id", "turn-4-call-0"},
                    {"type", "tool"},
                    {"name", "read_file"},
                    {"args", {{"path", path}, {"startLine", 1}, {"endLine", 120}}},
                    {"status", "completed"},
                    {"metadata", nullptr},  // the result's (absent) metadata replaces the call's
                    {"createdAt", stamp},
                    {"result", "import { a } from './a';\nexport const value = 4;\n"},
                    {"error", nullptr},
                    {"observation",
                     {{"kind", "read"},
                      {"source", "workspace"},
                      {"summary", "Read 120 lines of " + path},
                      {"path", path},
                      {"fileCount", 1},
                      {"modelVisible", true},
                      {"paths", {path, "src/a.ts"}},
                      {"files", {{{"path", path}, {"operation", "read"}}}}}}},
                   {{"id", "turn-4-reply"},
                    {"type", "text"},
                    {"content", "The imports of module 4 are tidy now."},
                    {"metadata", nullptr},
                    {"createdAt", stamp}}});
  EXPECT_EQ(render_conversation(turn), expected) << render_conversation(turn).dump(1);
  EXPECT_EQ(tools::read_last_turn_text(turn), "The imports of module 4 are tidy now.");
}

TEST(ConversationItems, ImageRefs) {
  struct Case {
    const char* name;
    Json images;
    std::vector<std::string> refs;
  };
  const std::vector<Case> cases = {
      {"strings, empty ones skipped",
       {"a.png", "", "data:image/png;base64,AA"},
       {"a.png", "data:image/png;base64,AA"}},
      {"object keys in order",
       Json::array({{{"src", "s"}, {"dataUrl", "d"}}, {{"src", "only-src"}}}),
       {"d", "only-src"}},
      {"a url of another type ends the look",
       Json::array({{{"url", 3}, {"src", "s"}}, {{"url", ""}, {"src", "t"}}}),
       {}},
      {"other elements", Json::array({1, nullptr, Json::array({"x"}), {{"name", "n"}}}), {}},
      {"not an array", Json("a.png"), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_image_refs(c.images), c.refs) << c.name;
}

}  // namespace
}  // namespace quorvex::turn
