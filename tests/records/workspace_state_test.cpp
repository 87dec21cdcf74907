// The window's workspace state as written for the page: the same text the answer had when it was an ordered
// JSON object written key by key, for every kind of folder text.

#include "records/workspace_state.h"

#include <gtest/gtest.h>

#include <string>

#include "support/json.h"

namespace quorvex::records {
namespace {

TEST(WorkspaceStateText, IsTheTextOfTheKeysInFieldOrder) {
  const struct {
    bool active;
    const char* root;
  } cases[] = {
      {false, ""},
      {true, "/srv/site"},
      {true, "/home/u/caf\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC"},
      {true, "/a \"quoted\" \\ back/slash"},
      {true, "/tab\there/new\nline/\x01" "ctl/\x7F"},
      {false, "/emoji/\xF0\x9F\x98\x80"},
  };
  for (const auto& each : cases) {
    OrderedJson key_by_key = OrderedJson::object();
    key_by_key["active"] = each.active;
    key_by_key["rootPath"] = std::string(each.root);
    const Result<std::string> written = write_workspace_state({each.active, each.root});
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(written.value(), to_json_text(key_by_key).value()) << each.root;
  }
  EXPECT_EQ(write_workspace_state({true, "/a"}).value(), R"({"active":true,"rootPath":"/a"})");
}

}  // namespace
}  // namespace quorvex::records
