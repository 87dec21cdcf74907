// Context seats of a message list: putting, clearing and the canonical order before a request.

#include "llm/context_slot_messages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvex::llm {
namespace {

using Messages = std::vector<ProviderChatMessage>;
using Shape = std::vector<std::string>;

// "role:content" for a plain message, "content@kind" for a seat.
ProviderChatMessage plain(const std::string& role, const std::string& content) {
  return new_chat_message(role, content);
}
ProviderChatMessage seat(std::uint8_t kind, const std::string& content) {
  ProviderChatMessage message = new_chat_message("system", content);
  message.context_slot = kind;
  return message;
}

Shape shape(const Messages& messages) {
  Shape out;
  for (const ProviderChatMessage& held : messages) {
    out.push_back(held.context_slot ? held.content + "@" + std::to_string(*held.context_slot)
                                    : held.role + ":" + held.content);
  }
  return out;
}

TEST(ContextSlotMessages, PutReplacesItsKindExceptTheStanceGroups) {
  Messages messages = {seat(4, "map1"), plain("user", "u"), seat(4, "map2")};
  ProviderChatMessage map = plain("system", "map3");
  map.tool_call_id = "kept";
  put_context_message(messages, kWorkspaceMapSlot, map);
  EXPECT_EQ(shape(messages), (Shape{"user:u", "map3@4"}));
  EXPECT_EQ(messages.back().tool_call_id, "kept");  // other fields ride along unchanged

  put_context_message(messages, kDesignStanceFirstSlot, plain("system", "s1"));
  put_context_message(messages, kDesignStanceFirstSlot, plain("system", "s2"));
  put_context_message(messages, kDesignStanceLaterSlot, plain("system", "l1"));
  put_context_message(messages, kDesignStanceLaterSlot, plain("system", "l2"));
  EXPECT_EQ(shape(messages), (Shape{"user:u", "map3@4", "s1@11", "s2@11", "l1@12", "l2@12"}));
}

TEST(ContextSlotMessages, CurrentVersionsSeat) {
  const Messages start = {seat(8, "old1"), plain("user", "u"), seat(8, "old2")};
  const struct {
    const char* name;
    std::string text;
    Shape expected;
  } cases[] = {
      {"blank text leaves the seat", " \n\t \r\n ", {"old1@8", "user:u", "old2@8"}},
      {"empty text leaves the seat", "", {"old1@8", "user:u", "old2@8"}},
      {"framed word replaces every seat", "  \u00a0word\n ", {"user:u", "word@8"}},
  };
  for (const auto& each : cases) {
    Messages messages = start;
    put_slot_system_message(messages, each.text);
    EXPECT_EQ(shape(messages), each.expected) << each.name;
  }
  Messages messages = start;
  put_slot_system_message(messages, " word ");
  const ProviderChatMessage& seated = messages.back();
  EXPECT_EQ(seated.role, "system");
  EXPECT_TRUE(seated.cache_ephemeral);
  EXPECT_EQ(seated.context_slot, kCurrentVersionsSlot);
  EXPECT_FALSE(seated.metadata || seated.tool_calls || seated.tool_call_id || seated.images);

  clear_slot_eight_messages(messages);
  EXPECT_EQ(shape(messages), (Shape{"user:u"}));
  clear_slot_eight_messages(messages);
  EXPECT_EQ(shape(messages), (Shape{"user:u"}));
}

TEST(ContextSlotMessages, CanonicalOrder) {
  const struct {
    const char* name;
    Messages input;
    Shape ordered;
  } cases[] = {
      {"empty list", {}, {}},
      {"system text after the conversation comes first",
       {plain("user", "u"), plain("assistant", "a"), plain("system", "sys")},
       {"system:sys", "user:u", "assistant:a"}},
      {"a capital System is neither system text nor conversation",
       {plain("System", "odd"), plain("user", "u"), plain("system", "sys")},
       {"system:sys", "user:u", "System:odd"}},
      {"stance of the first round after the last user message",
       {plain("user", "u1"), plain("assistant", "a1"), plain("tool", "t1"), seat(11, "stance"),
        plain("user", "u2"), plain("assistant", "a2")},
       {"user:u1", "assistant:a1", "tool:t1", "user:u2", "stance@11", "assistant:a2"}},
      {"without a user message the stance comes before the conversation",
       {plain("assistant", "a1"), seat(11, "stance"), plain("tool", "t1")},
       {"stance@11", "assistant:a1", "tool:t1"}},
      {"current versions and turn state are dropped",
       {seat(8, "cv"), plain("user", "u"), seat(9, "state"), seat(5, "five"), seat(6, "six")},
       {"user:u"}},
      {"the last browser seat, every date seat",
       {seat(3, "b1"), seat(10, "d1"), seat(3, "b2"), seat(10, "d2"), seat(10, "d3")},
       {"d1@10", "d2@10", "d3@10", "b2@3"}},
      {"kind 7 between the previous turns and the conversation",
       {plain("user", "u"), seat(7, "seven"), seat(0, "p1"), seat(0, "p2"), plain("system", "sys")},
       {"system:sys", "p2@0", "seven@7", "user:u"}},
      {"every seat in its place",
       {seat(3, "browser"), seat(10, "date"), seat(1, "pinned"), seat(12, "later"), seat(13, "gate1"),
        seat(2, "board"), seat(4, "map"), plain("assistant", "a"), seat(13, "gate2"), plain("user", "u"),
        seat(0, "prev"), plain("system", "sys"), seat(42, "odd"), plain("function", "f")},
       {"system:sys", "prev@0", "assistant:a", "user:u", "map@4", "board@2", "gate1@13", "gate2@13", "later@12",
        "pinned@1", "date@10", "browser@3", "odd@42", "function:f"}},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(shape(order_context_messages(each.input)), each.ordered) << each.name;
  }
}

TEST(ContextSlotMessages, NormalisingLiftsCurrentVersionsAndTurnState) {
  const Messages input = {plain("user", "u"),  seat(8, "cv1"),       seat(9, "state"),
                          seat(8, "cv2"),      plain("system", "sys"), plain("assistant", "a")};
  EXPECT_EQ(shape(normalize_context_messages(input)),
            (Shape{"cv2@8", "state@9", "system:sys", "user:u", "assistant:a"}));
  EXPECT_EQ(shape(normalize_context_messages({seat(9, "s1"), plain("user", "u"), seat(9, "s2")})),
            (Shape{"s2@9", "user:u"}));
  EXPECT_EQ(shape(normalize_context_messages({plain("user", "u"), seat(8, "cv")})), (Shape{"cv@8", "user:u"}));
  EXPECT_TRUE(normalize_context_messages({}).empty());
}

}  // namespace
}  // namespace quorvex::llm
