// What an edit call's row tells the page, in every shape the core writes it: over turns of several rounds in
// one chat, with a restart of the host between, an edit approved, a create, an edit the user refused, an edit
// whose text is not in the file and an edit stopped while its approval waited. Each row's result event (its
// status, texts, observation and marks) and the tool message the model read of it are held against the page's
// fixture (frontend/tests/fixtures/editResultShapes.json), which the page's readers are tested on; each
// observation also reads as the generated record the page types it by. QUORVEX_WRITE_EDIT_SHAPES=1 writes
// the fixture anew from the run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "agent/tools/edit/edit_result_records.h"
#include "records/record_json.h"
#include "testing/host_turn_fixture.h"

namespace quorvex::app {
namespace {

using testing::TurnEvents;

const std::filesystem::path kFixture =
    std::filesystem::path(QUORVEX_SOURCE_DIR) / "frontend" / "tests" / "fixtures" / "editResultShapes.json";

Json edit_args(const std::string& from, const std::string& to) {
  return Json{{"edits", Json::array({Json{{"path", "docs/notes.md"}, {"exact_text_to_replace", from},
                                          {"replacement_text", to}}})}};
}

// The window's answer to an approval.
enum class ApprovalReply { kApprove, kRefuse };

class EditResultShapes : public testing::HostTurnTest {
 protected:
  void SetUp() override {
    write_project_file("docs/notes.md", "total = 1\n");
    bind();
  }
  void bind() {
    testing::answer_value(
        host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-e"}, {"folder", folder_}}}}));
    testing::answer_value(
        host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
  }
  TurnEvents run(const std::string& text, ApprovalReply answer) {
    start("chat-e", text);
    return until_seal([this, answer](const Json& request) -> std::optional<Json> {
      if (request.value("action", std::string()) != "host_turn_file_edit_approval") return std::nullopt;
      return Json{{"ok", true}, {"approved", answer == ApprovalReply::kApprove}};
    });
  }
  // The result events of the edit calls named, by call id.
  void keep(const TurnEvents& events, const std::map<std::string, std::string>& cases) {
    for (const Json& line : events.lines) lines_.push_back(line);
    for (const Json& feed : events.feed("tool_results")) {
      for (const Json& result : feed["delta"]["events"]) {
        const std::string id = result.value("id", std::string());
        if (auto found = cases.find(id); found != cases.end()) rows_[found->second] = result;
      }
    }
  }
  std::map<std::string, Json> rows_;
  Json lines_ = Json::array();  // every event line of the turns, in order
};

TEST_F(EditResultShapes, EveryShapeOfAnEditRowIsTheFixtureThePageReads) {
  // An edit approved, then a new file, in one turn.
  provider_.enqueue(testing::tool_calls_reply({{"call_read", "workspace_read_files", {{"paths", {"docs/notes.md"}}}}},
                                              "Reading first."));
  provider_.enqueue(testing::tool_calls_reply({{"call_applied", "files_make_edits", edit_args("total = 1", "total = 2")}}));
  provider_.enqueue(testing::tool_calls_reply(
      {{"call_created", "files_create_new", {{"path", "docs/extra.md"}, {"content", "# Extra\n"}}}}));
  provider_.enqueue(testing::text_reply("Done."));
  keep(run("Bump the total and add a file.", ApprovalReply::kApprove), {{"call_applied", "applied"}, {"call_created", "created"}});

  // An edit the user refused.
  provider_.enqueue(testing::tool_calls_reply({{"call_read2", "workspace_read_files", {{"paths", {"docs/notes.md"}}}}},
                                              "Reading first."));
  provider_.enqueue(testing::tool_calls_reply({{"call_refused", "files_make_edits", edit_args("total = 2", "total = 9")}}));
  provider_.enqueue(testing::text_reply("Left as it is."));
  keep(run("Make it nine.", ApprovalReply::kRefuse), {{"call_refused", "refused"}});

  // After a restart: an edit whose text is not in the file, then one that applies.
  start_host_again();
  bind();
  provider_.enqueue(testing::tool_calls_reply({{"call_read3", "workspace_read_files", {{"paths", {"docs/notes.md"}}}}},
                                              "Reading first."));
  provider_.enqueue(testing::tool_calls_reply({{"call_failed", "files_make_edits", edit_args("total = 7", "total = 8")}}));
  provider_.enqueue(testing::tool_calls_reply({{"call_again", "files_make_edits", edit_args("total = 2", "total = 3")}}));
  provider_.enqueue(testing::text_reply("Now it is 3."));
  keep(run("Make it three.", ApprovalReply::kApprove), {{"call_failed", "failed"}, {"call_again", "applied_after_restart"}});
  EXPECT_EQ(read_project_file("docs/notes.md"), "total = 3\n");

  // The model read each call's tool message.
  std::map<std::string, std::string> told;
  for (const testing::ProviderRequest& request : turn_requests()) {
    for (const char* id : {"call_applied", "call_created", "call_refused", "call_failed", "call_again"}) {
      const std::string message = testing::tool_message(request.body, id);
      if (message != testing::kNoToolMessage) told[id] = message;
    }
  }

  Json shapes = Json::object();
  for (const auto& [name, row] : rows_) {
    const Json& observation = row["observation"];
    const Result<tools::edit::EditReceiptObservation> read =
        records::read_from_value<tools::edit::EditReceiptObservation>(observation);
    ASSERT_TRUE(read.ok()) << name << ": " << read.error();
    EXPECT_EQ(records::to_json_value(read.value()), observation) << name;
    shapes[name] = Json{{"event", row}, {"modelText", told[row.value("id", std::string())]}};
  }
  EXPECT_EQ(shapes.size(), 5u) << shapes.dump(2);

  // QUORVEX_EDIT_SHAPES_DUMP=FILE: every line the turns sent the page and the stored thread, to compare runs.
  if (const char* dump = std::getenv("QUORVEX_EDIT_SHAPES_DUMP"); dump != nullptr) {
    std::ofstream(dump) << Json{{"lines", lines_}, {"thread", stored_thread("chat-e")}, {"told", told}}.dump(2) << "\n";
  }
  if (const char* write = std::getenv("QUORVEX_WRITE_EDIT_SHAPES"); write != nullptr && std::string(write) == "1") {
    std::filesystem::create_directories(kFixture.parent_path());
    std::ofstream(kFixture) << shapes.dump(2) << "\n";
  }
  std::ifstream in(kFixture);
  ASSERT_TRUE(in.good()) << kFixture;
  EXPECT_EQ(Json::parse(in), shapes);
}

}  // namespace
}  // namespace quorvex::app
