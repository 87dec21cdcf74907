// The commands whose answers the page's generated module types, called through the test host as a page calls
// them: each answers a value of its list row's schema, and an object answer holds no key the schema does not
// name. A row that names the wrong answer, or a handler that strays from its row, fails here.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "commands/command_table.h"
#include "support/json.h"
#include "testing/host_test.h"
#include "testing/roduzazed_job_fixture.h"

namespace quorvex::app {
namespace {

using testing::answer_value;

// Whether the value has the schema's shape, as the page's reader takes it in, and no member the schema does
// not name where it closes its properties; `path` tells where the first misfit is.
bool fits(const Json& value, const Json& schema, std::string& path) {
  if (const auto words = schema.find("enum"); words != schema.end()) {
    for (const Json& word : *words) {
      if (word == value) return true;
    }
    return false;
  }
  const std::string type = schema.value("type", std::string());
  if (type == "string") return value.is_string();
  if (type == "boolean") return value.is_boolean();
  if (type == "null") return value.is_null();
  if (type == "integer") return value.is_number_integer() && !(schema.contains("minimum") && value.get<double>() < 0);
  if (type == "number") return value.is_number();
  if (type == "array") {
    if (!value.is_array()) return false;
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (schema.contains("items") && !fits(value[i], schema["items"], path)) return (path = "[" + std::to_string(i) + "]" + path), false;
    }
    return true;
  }
  if (type == "object") {
    if (!value.is_object()) return false;
    const Json properties = schema.value("properties", Json::object());
    for (const Json& key : schema.value("required", Json::array())) {
      if (!value.contains(key.get<std::string>()) || value[key.get<std::string>()].is_null()) {
        return (path = "." + key.get<std::string>() + " (missing)"), false;
      }
    }
    for (const auto& [key, member] : value.items()) {
      if (!properties.contains(key)) {
        if (schema.value("additionalProperties", true) == false) return (path = "." + key + " (not named)"), false;
        continue;
      }
      if (!member.is_null() && !fits(member, properties[key], path)) return (path = "." + key + path), false;
    }
    return true;
  }
  return true;
}

const commands::CommandDefinition* listed(std::string_view name) {
  for (const commands::CommandDefinition& command : commands::listed_commands()) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

class PageCommandAnswers : public testing::HostTest {
 protected:
  void SetUp() override { folder_ = project_folder("ws"); }
  std::string folder_;
};

TEST_F(PageCommandAnswers, EachAnswersWhatItsRowNames) {
  const struct {
    const char* name;
    Json args;
  } calls[] = {
      // A window with its folder open and a chat bound to it.
      {"vantor_desk_open_folder", Json{{"request", {{"folder", ""}}}}},
      {"vantor_get_workspace_state", Json::object()},
      {"vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-a"}, {"folder", ""}}}}},
      {"vantor_chat_lane_is_generating", Json{{"lane", {{"kind", "chat"}, {"chatId", "chat-a"}}}}},
      {"vantor_desktop_platform", Json::object()},
      {"vantor_desktop_host_name", Json::object()},
      {"vantor_desktop_web_service", Json::object()},
      {"vantor_desktop_install_id", Json::object()},
      {"vantor_workspace_tree_generation", Json::object()},
      {"vantor_command_exists", Json{{"cmd", "sh"}}},
      {"vantor_command_exists", Json{{"cmd", "no-such-program-here"}}},
      {"vantor_roduzazed_seal_exists", Json{{"request", {{"jobId", "job-none"}, {"projectFolder", ""}}}}},
      {"vantor_roduzazed_cancel", Json::object()},
      {"vantor_roduzazed_snapshot", Json::object()},
      {"vantor_workspace_brain_sqlite_exists", Json::object()},
      {"vantor_workspace_blocks_sqlite_exists", Json::object()},
      {"vantor_reset_workspace_brain_cache", Json::object()},
      // The same again once the folder's stores were opened and reset.
      {"vantor_workspace_brain_sqlite_exists", Json::object()},
      {"vantor_get_workspace_state", Json::object()},
  };
  for (const auto& call : calls) {
    Json args = call.args;
    // The folder is this test's own, named where the call names one.
    if (args.contains("request") && args["request"].contains("folder")) args["request"]["folder"] = folder_;
    if (args.contains("request") && args["request"].contains("projectFolder")) args["request"]["projectFolder"] = folder_;
    const commands::CommandDefinition* command = listed(call.name);
    ASSERT_NE(command, nullptr) << call.name;
    ASSERT_NE(command->answer.schema, nullptr) << call.name << " names no answer";
    const Json answer = answer_value(host().call(call.name, args));
    if (answer.is_null() && command->answer.or_null) continue;
    std::string path;
    EXPECT_TRUE(fits(answer, command->answer.schema(), path))
        << call.name << " answered " << answer.dump() << " against " << command->answer.schema().dump() << " at " << path;
  }
}

// The Roduzazed table as the page hears it, with a job in it: the snapshot command's answer and every
// "vantor://roduzazed-changed" payload of a job that ran to its end have the shape the page's record of the
// table names, while the job is listed and once it has left.
class PageRoduzazedTable : public testing::RoduzazedJobTest {};

TEST_F(PageRoduzazedTable, TheSnapshotAndEveryChangeHaveTheTablesShape) {
  scripts_.driver(testing::blocked_reply("Needs a currency.", "Which currency should the total use?"));
  const testing::StartedJob job = start_job("Show the total in the user's currency.");
  ASSERT_FALSE(job.id.empty());
  (void)wait_finished(job.id);
  const commands::CommandDefinition* command = listed("vantor_roduzazed_snapshot");
  ASSERT_NE(command, nullptr);
  ASSERT_NE(command->answer.schema, nullptr);
  const Json schema = command->answer.schema();
  // A job that ended has left the table; the changes told of it while it ran.
  const Json table = snapshot();
  std::string path;
  EXPECT_TRUE(fits(table, schema, path)) << table.dump() << " at " << path;
  const std::vector<Json> changes = events_named("vantor://roduzazed-changed");
  ASSERT_FALSE(changes.empty());
  bool listed_the_job = false;
  for (const Json& event : changes) {
    const Json& payload = event.at("payload");
    listed_the_job |= !job_entry(payload, job.id).is_null();
    path.clear();
    EXPECT_TRUE(fits(payload, schema, path)) << payload.dump() << " at " << path;
  }
  EXPECT_TRUE(listed_the_job);
}

}  // namespace
}  // namespace quorvex::app
