#include "records/host_turn_records.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex::records {
namespace {

template <class T>
std::string read_error_of(const Result<T>& read) {
  return read.ok() ? "<ok>" : read.error();
}

TEST(HostChatTurnStartRequest, OnlyTheThreadIsRequired) {
  auto request = read_host_chat_turn_start_request(Json{{"threadId", "t"}});
  ASSERT_TRUE(request.ok());
  EXPECT_EQ(request->thread_id, "t");
  EXPECT_EQ(request->text, "");
  EXPECT_EQ(request->mode, "");
  EXPECT_FALSE(request->llm);
  EXPECT_FALSE(request->images);
  EXPECT_TRUE(request->attached_paths.empty());
  EXPECT_FALSE(request->interrupt);

  for (const char* key : {"chatId", "chat_id"}) {
    auto aliased = read_host_chat_turn_start_request(Json{{key, "t"}});
    ASSERT_TRUE(aliased.ok()) << key;
    EXPECT_EQ(aliased->thread_id, "t");
  }
}

TEST(HostChatTurnStartRequest, ErrorsOfItsFields) {
  struct Case {
    Json value;
    const char* error;
  } cases[] = {
      {Json::object(), "missing field `threadId`"},
      {{{"text", "hi"}}, "missing field `threadId`"},
      {{{"threaDId", "t"}}, "missing field `threadId`"},  // letter case counts
      {{{"threadId", nullptr}}, "invalid type: null, expected a string"},
      {{{"chatId", "a"}, {"threadId", "b"}}, "duplicate field `threadId`"},
      {{{"threadId", "t"}, {"text", nullptr}}, "invalid type: null, expected a string"},
      {{{"threadId", "t"}, {"mode", nullptr}}, "invalid type: null, expected a string"},
      {{{"threadId", "t"}, {"jobId", nullptr}}, "<ok>"},
      {{{"threadId", "t"}, {"attachedPaths", nullptr}}, "invalid type: null, expected a sequence"},
      {{{"threadId", "t"}, {"attachedPaths", "a"}}, "invalid type: string \"a\", expected a sequence"},
      {{{"threadId", "t"}, {"attachedPaths", {"a", 1}}}, "invalid type: integer `1`, expected a string"},
      {{{"threadId", "t"}, {"interrupt", nullptr}}, "invalid type: null, expected a boolean"},
      {{{"threadId", "t"}, {"interrupt", "true"}}, "invalid type: string \"true\", expected a boolean"},
      {{{"threadId", "t"}, {"llm", {{"model", 5}}}}, "invalid type: integer `5`, expected a string"},
      {{{"threadId", "t"}, {"llm", "x"}}, "invalid type: string \"x\", expected struct HostTurnLlmOverlay"},
      {nullptr, "invalid type: null, expected struct HostChatTurnStartRequest"},
      {{{"threadId", "t"}, {"queuedSendKey", nullptr}}, "<ok>"},
      {{{"threadId", "t"}, {"queuedSendKey", 5}}, "invalid type: integer `5`, expected a string"},
      {Json::array(), "invalid length 0, expected struct HostChatTurnStartRequest with 14 elements"},
      {Json::array({"t"}), "<ok>"},
      {Json(std::vector<Json>(14, nullptr)), "invalid type: null, expected a string"},
      {[] {
         Json fourteen = Json::array({"t", "", "", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, Json::array(), false, 1});
         return fourteen;
       }(),
       "invalid type: integer `1`, expected a string"},
      {[] {
         Json fifteen = Json::array({"t", "", "", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, Json::array(), false, "q-1", 1});
         return fifteen;
       }(),
       "invalid length 15, expected fewer elements in array"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error_of(read_host_chat_turn_start_request(c.value)), c.error) << c.value.dump();
}

TEST(HostChatTurnStartRequest, FreeValuesAreKeptUnchanged) {
  auto request = read_host_chat_turn_start_request(
      Json{{"threadId", "t"}, {"images", Json::array()}, {"wakeToolPrefs", "x"}, {"llm", nullptr}});
  ASSERT_TRUE(request.ok());
  EXPECT_EQ(request->images, Json::array());
  EXPECT_EQ(request->wake_tool_prefs, Json("x"));
  EXPECT_FALSE(request->llm);
}

TEST(HostTurnLlmOverlay, TenKeysForSixFields) {
  auto empty = read_host_turn_llm_overlay(Json::object());
  ASSERT_TRUE(empty.ok());
  EXPECT_FALSE(empty->endpoint);
  EXPECT_TRUE(read_host_turn_llm_overlay(Json::array()).ok());

  EXPECT_EQ(read_host_turn_llm_overlay(Json{{"base_url", "u"}})->endpoint, "u");
  EXPECT_EQ(read_host_turn_llm_overlay(Json{{"openrouter_provider", {1}}})->open_router_provider, Json::array({1}));
  auto ignored = read_host_turn_llm_overlay(Json{{"api_key", "k"}, {"byok_key", "b"}});
  ASSERT_TRUE(ignored.ok());
  EXPECT_FALSE(ignored->api_key);
  EXPECT_FALSE(ignored->byok_key);

  struct Case {
    Json value;
    const char* error;
  } cases[] = {
      {{{"baseUrl", "a"}, {"endpoint", "b"}}, "duplicate field `endpoint`"},
      {{{"base_url", "a"}, {"baseUrl", "b"}}, "duplicate field `endpoint`"},
      {{{"openrouterProvider", 1}, {"openRouterProvider", 2}}, "duplicate field `openRouterProvider`"},
      {{{"model", 5}}, "invalid type: integer `5`, expected a string"},
      {{{"model", nullptr}}, "<ok>"},
      {Json(std::vector<Json>(7, nullptr)), "invalid length 7, expected fewer elements in array"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error_of(read_host_turn_llm_overlay(c.value)), c.error) << c.value.dump();
}

TEST(HostTurnReplyRequest, NullPayloadIsAnAnswer) {
  auto reply = read_host_turn_reply_request(Json{{"requestId", "r"}, {"payload", nullptr}});
  ASSERT_TRUE(reply.ok());
  EXPECT_TRUE(reply->payload.is_null());
  EXPECT_EQ(read_error_of(read_host_turn_reply_request(Json{{"requestId", "r"}})), "missing field `payload`");
  EXPECT_EQ(read_error_of(read_host_turn_reply_request(Json::object())), "missing field `requestId`");
  EXPECT_EQ(read_error_of(read_host_turn_reply_request(Json::array({"r"}))),
            "invalid length 1, expected struct HostTurnReplyRequest with 2 elements");
}

TEST(HouseToolSeatingSetRequest, FlagsDefaultToTrue) {
  for (const Json& all_true : {Json::object(), Json::array()}) {
    auto seating = read_house_tool_seating_set_request(all_true);
    ASSERT_TRUE(seating.ok());
    EXPECT_TRUE(seating->whiteboard && seating->snippets && seating->browser);
  }
  auto no_browser = read_house_tool_seating_set_request(Json{{"browser", false}});
  ASSERT_TRUE(no_browser.ok());
  EXPECT_TRUE(no_browser->whiteboard);
  EXPECT_TRUE(no_browser->snippets);
  EXPECT_FALSE(no_browser->browser);
  auto first_only = read_house_tool_seating_set_request(Json::array({false}));
  EXPECT_FALSE(first_only->whiteboard);
  EXPECT_TRUE(first_only->browser);

  EXPECT_EQ(read_error_of(read_house_tool_seating_set_request(Json{{"snippets", nullptr}})),
            "invalid type: null, expected a boolean");
  EXPECT_EQ(read_error_of(read_house_tool_seating_set_request(Json::array({true, true, true, true}))),
            "invalid length 4, expected fewer elements in array");
}

}  // namespace
}  // namespace quorvex::records
