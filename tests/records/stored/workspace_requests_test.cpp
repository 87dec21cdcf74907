#include "records/stored/workspace_requests.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex::records::stored {
namespace {

template <class R>
std::string workspace_request_error_of(const Result<R>& result) {
  return result.ok() ? "<ok>" : result.error();
}

TEST(DeskOpenFolderRequest, DeskChatIsDefaultedNotNullable) {
  EXPECT_EQ(read_desk_open_folder_request(Json{{"folder", "/w"}})->desk_chat_id, "");
  EXPECT_EQ(read_desk_open_folder_request(Json::array({"/w"}))->folder, "/w");
  EXPECT_EQ(read_desk_open_folder_request(Json{{"folder", "/w"}, {"deskChatId", "c"}})->desk_chat_id, "c");
  EXPECT_EQ(workspace_request_error_of(read_desk_open_folder_request(Json{{"deskChatId", "c"}})), "missing field `folder`");
  EXPECT_EQ(workspace_request_error_of(read_desk_open_folder_request(Json{{"folder", "/w"}, {"deskChatId", nullptr}})),
            "invalid type: null, expected a string");
  EXPECT_EQ(workspace_request_error_of(read_desk_open_folder_request(Json::array())),
            "invalid length 0, expected struct DeskOpenFolderRequest with 2 elements");
}

TEST(WorkspaceMutationRequests, MutationIsAnyValue) {
  for (const Json& mutation : {Json(nullptr), Json(3), Json{{"id", "m"}, {"files", Json::array()}}}) {
    auto request = read_record_workspace_mutation_request(Json{{"mutation", mutation}});
    ASSERT_TRUE(request.ok());
    EXPECT_EQ(request->mutation, mutation);
  }
  EXPECT_EQ(read_record_workspace_mutation_request(Json::array({"x"}))->mutation, Json("x"));
  EXPECT_EQ(workspace_request_error_of(read_record_workspace_mutation_request(Json::object())), "missing field `mutation`");
  EXPECT_EQ(workspace_request_error_of(read_record_workspace_mutation_request(Json::array())),
            "invalid length 0, expected struct RecordWorkspaceMutationRequest with 1 element");
}

TEST(WorkspaceMutationRequests, RolledBackMark) {
  auto only_id = read_mark_workspace_mutation_rolled_back_request(Json{{"mutationId", "m"}});
  ASSERT_TRUE(only_id.ok());
  EXPECT_FALSE(only_id->rollback_mutation_id);
  EXPECT_FALSE(only_id->rolled_back_at);
  auto array = read_mark_workspace_mutation_rolled_back_request(Json::array({"m", nullptr, "2024-01-01T00:00:00Z"}));
  ASSERT_TRUE(array.ok());
  EXPECT_EQ(array->rolled_back_at, "2024-01-01T00:00:00Z");

  struct Case {
    Json value;
    const char* error;
  } cases[] = {
      {Json::array({"m"}), "invalid length 1, expected struct MarkWorkspaceMutationRolledBackRequest with 3 elements"},
      {Json{{"rolledBackAt", "t"}}, "missing field `mutationId`"},
      {Json{{"mutationId", "m"}, {"rollbackMutationId", 1}}, "invalid type: integer `1`, expected a string"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(workspace_request_error_of(read_mark_workspace_mutation_rolled_back_request(c.value)), c.error) << c.value.dump();
  }
}

TEST(AiFilePolicy, ListsKeptAsGiven) {
  auto policy = read_ai_file_policy(Json{{"hiddenPaths", {"b", "a", "b", " "}}});
  ASSERT_TRUE(policy.ok());
  EXPECT_EQ(policy->hidden_paths, (std::vector<std::string>{"b", "a", "b", " "}));
  EXPECT_TRUE(policy->edit_blocked_paths.empty());
  auto array = read_ai_file_policy(Json::array({Json::array({"x"})}));
  ASSERT_TRUE(array.ok());
  EXPECT_EQ(array->hidden_paths, std::vector<std::string>{"x"});
  EXPECT_TRUE(read_ai_file_policy(Json::object()).ok());
  EXPECT_EQ(workspace_request_error_of(read_ai_file_policy(Json{{"hiddenPaths", "a"}})),
            "invalid type: string \"a\", expected a sequence");
  EXPECT_EQ(workspace_request_error_of(read_ai_file_policy(Json{{"editBlockedPaths", nullptr}})),
            "invalid type: null, expected a sequence");
}

TEST(CommandOptions, ReadAndChecked) {
  auto options = read_command_options(Json{{"timeoutMs", 1500}, {"stdinPolicy", ""}, {"spawnModality", "x"}});
  ASSERT_TRUE(options.ok());
  EXPECT_EQ(options->timeout_ms, 1500u);
  EXPECT_EQ(options->stdin_policy, "");
  EXPECT_FALSE(options->long_running);
  EXPECT_TRUE(read_command_options(Json::array({nullptr, nullptr, nullptr, nullptr, nullptr})).ok());
  EXPECT_FALSE(read_command_options(Json{{"timeout_ms", -1}})->timeout_ms);

  struct Case {
    Json value;
    const char* error;
  } cases[] = {
      {Json{{"timeoutMs", -1}}, "invalid value: integer `-1`, expected u64"},
      {Json{{"timeoutMs", 1.5}}, "invalid type: floating point `1.5`, expected u64"},
      {Json{{"timeoutMs", "1500"}}, "invalid type: string \"1500\", expected u64"},
      {Json{{"longRunning", "true"}}, "invalid type: string \"true\", expected a boolean"},
      {Json{{"autoConfirmOnBlock", 1}}, "invalid type: integer `1`, expected a boolean"},
      {Json::array({nullptr, nullptr, nullptr, nullptr}),
       "invalid length 4, expected struct CommandOptions with 5 elements"},
  };
  for (const auto& c : cases) EXPECT_EQ(workspace_request_error_of(read_command_options(c.value)), c.error) << c.value.dump();
}

}  // namespace
}  // namespace quorvex::records::stored
