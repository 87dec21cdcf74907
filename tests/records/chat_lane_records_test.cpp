#include "records/chat_lane_records.h"

#include <gtest/gtest.h>

#include <string>

#include "records/record_json.h"

namespace quorvex::records {
namespace {

template <class T>
std::string lane_record_error_of(const Result<T>& read) {
  return read.ok() ? "<ok>" : read.error();
}

TEST(ChatLaneRequests, ObjectAndArrayForms) {
  struct Case {
    std::string what;
    std::string error;
  } cases[] = {
      {lane_record_error_of(read_bind_chat_request(Json{{"chatId", "c"}, {"folder", "/f"}, {"other", {1, 2}}})), "<ok>"},
      {lane_record_error_of(read_bind_chat_request(Json{{"chat_id", "c"}, {"folder", "/f"}})), "missing field `chatId`"},
      {lane_record_error_of(read_bind_chat_request(Json{{"chatId", "c"}})), "missing field `folder`"},
      {lane_record_error_of(read_bind_chat_request(nullptr)), "invalid type: null, expected struct BindChatRequest"},
      {lane_record_error_of(read_bind_chat_request(Json::array({"c"}))),
       "invalid length 1, expected struct BindChatRequest with 2 elements"},
      {lane_record_error_of(read_attach_folder_request(Json{{"folder", "/f"}})), "missing field `chatId`"},
      {lane_record_error_of(read_attach_folder_request(Json{{"chatId", "c"}, {"folder", "/f"}})), "missing field `isWritable`"},
      {lane_record_error_of(read_attach_folder_request(Json{{"chatId", "c"}, {"folder", "/f"}, {"isWritable", "true"}})),
       "invalid type: string \"true\", expected a boolean"},
      {lane_record_error_of(read_attach_folder_request(Json::array({"c", "/f", false}))), "<ok>"},
      {lane_record_error_of(read_adopt_folder_request(Json{{"chatId", "c"}, {"folder", nullptr}})),
       "invalid type: null, expected a string"},
      {lane_record_error_of(read_adopt_folder_request(Json::array({"c"}))), "<ok>"},
      {lane_record_error_of(read_set_desk_request(Json::object())), "<ok>"},
      {lane_record_error_of(read_set_desk_request(Json{{"chatId", nullptr}})), "<ok>"},
      {lane_record_error_of(read_set_desk_request(Json{{"chatId", 5}})), "invalid type: integer `5`, expected a string"},
      {lane_record_error_of(read_set_desk_request(Json::array())), "invalid length 0, expected struct SetDeskRequest with 1 element"},
      {lane_record_error_of(read_set_desk_request(Json::array({nullptr}))), "<ok>"},
      {lane_record_error_of(read_from_value<SetDeskRequest>(Json::array({"a", "b"}))),
       "invalid length 2, expected fewer elements in array"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.what, c.error);

  EXPECT_EQ(read_adopt_folder_request(Json{{"chatId", "c"}})->folder, "");
  EXPECT_EQ(read_set_desk_request(Json{{"chatId", "  "}})->chat_id, "  ");  // never trimmed here
  EXPECT_FALSE(read_set_desk_request(Json{{"chatId", nullptr}})->chat_id.has_value());
}

TEST(ChatBindings, ReadFromTextWithPositions) {
  auto binding = read_chat_binding_text(R"({"chatId": "c", "main": ["/w", true], "attached": []})");
  ASSERT_TRUE(binding.ok()) << binding.error();
  EXPECT_EQ(binding->main.folder, "/w");
  EXPECT_TRUE(binding->main.is_writable);

  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"chatId": "c", "main": {"folder": "/w"}, "attached": []})",
       "missing field `isWritable` at line 1 column 40"},
      {R"({"chatId": "c", "main": ["/w", true]})", "missing field `attached` at line 1 column 37"},
      {R"({"chatId": "c", "main": ["/w"], "attached": []})",
       "invalid length 1, expected struct BoundFolder with 2 elements at line 1 column 30"},
      {R"({"chatId": "c", "main": {"folder": "/a", "folder": "/a", "isWritable": true}, "attached": []})",
       "duplicate field `folder` at line 1 column 49"},
      {R"(["c", ["/w", true], null])", "invalid type: null, expected a sequence at line 1 column 24"},
      {R"(["c", ["/w", true], [], 1])", "trailing characters at line 1 column 25"},
  };
  for (const auto& c : cases) EXPECT_EQ(lane_record_error_of(read_chat_binding_text(c.text)), c.error) << c.text;
}

TEST(ChatBindings, ListReadStopsAtTheFirstFailingElement) {
  auto list = read_chat_binding_list(R"([
  {"chatId": "a", "main": {"folder": "/a", "isWritable": true}, "attached": []},
  ["b", ["/b", false], [["/x", true]]]
])");
  ASSERT_TRUE(list.ok()) << list.error();
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[1].attached[0].folder, "/x");

  EXPECT_EQ(lane_record_error_of(read_chat_binding_list("[\n  [\"b\", [\"/b\", false], [[\"/x\", 1]]]\n]")),
            "invalid type: integer `1`, expected a boolean at line 2 column 32");
}

}  // namespace
}  // namespace quorvex::records
