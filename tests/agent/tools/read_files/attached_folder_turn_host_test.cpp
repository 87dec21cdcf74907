// A chat with folders attached beside its main one, through the test host and the scripted provider on
// 127.0.0.1: several turns of several rounds, a restart between. The workspace map names an attached
// folder's files by their whole paths (never "/six.py", the main folder's form), and the tools take
// those paths as the map gives them: the query finds the attached folder's files, a read shows them
// (seated in CURRENT VERSIONS and read again in later requests), an edit of a read+write folder's
// file is made and seen by the terminal, and an edit in a read-only folder is refused with a word.
// The main folder's own files keep their rooted form beside them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/file_text.h"
#include "testing/host_turn_fixture.h"
#include "testing/scripted_chat.h"
#include "testing/temp_dir.h"

namespace quorvex::host_turn::attached_folders {
namespace {

namespace fs = std::filesystem;
using testing::answer_value;
using testing::ProviderRequest;
using testing::ScriptedCall;
using testing::TurnEvents;

constexpr const char* kChat = "chat-attached";
constexpr const char* kSix = "def add_metaclass(metaclass):\n    return metaclass\n";
constexpr const char* kRef = "REFERENCE_TABLE = [1, 2, 3]\n";

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class AttachedFolderTurns : public testing::ScriptedChatTest {
 protected:
  void SetUp() override {
    ScriptedChatTest::SetUp();
    write_project_file("README.md", "# Shop\n");
    write_project_file("src/app.ts", "export const total = 1;\n");
    // Beside the main folder, out of /tmp: the terminal's jail gives every run a /tmp of its own.
    six_ = fs::canonical(folders_.path()).string() + "/six";
    ref_ = fs::canonical(folders_.path()).string() + "/reference";
    fs::create_directories(six_);
    fs::create_directories(ref_);
    testing::write_text(fs::path(six_) / "six.py", kSix);
    testing::write_text(fs::path(six_) / "README.md", "# Six\n");
    testing::write_text(fs::path(ref_) / "ref.py", kRef);
  }
  TurnEvents run_turn(const std::string& text, const std::vector<std::vector<ScriptedCall>>& rounds) {
    for (const auto& calls : rounds) script(testing::tool_calls_reply(calls, "Working."));
    script(testing::text_reply("Done."));
    start(start_request(kChat, text));
    TurnEvents events = until_seal(approve_edits);
    EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
    return events;
  }
  void attach(const std::string& folder, bool writable) {
    answer_value(host().call("vantor_chat_lane_attach",
                             Json{{"request", {{"chatId", kChat}, {"folder", folder}, {"isWritable", writable}}}}));
  }
  // The workspace map the request carries (its system message that holds the folder tree).
  static std::string map_of(const ProviderRequest& request) {
    for (const Json& message : request.body["messages"]) {
      const std::string text = message.value("content", std::string());
      if (message.value("role", "") == "system" && has(text, "━━━ FOLDER TREE ━━━")) return text;
    }
    return "";
  }
  // What each later request of the turn told the model of the call, joined.
  static std::string heard(const std::vector<ProviderRequest>& requests, std::size_t from, const std::string& call) {
    std::string out;
    for (std::size_t at = from; at < requests.size(); ++at) {
      const std::string text = testing::tool_message(requests[at].body, call);
      if (text != testing::kNoToolMessage) out += text + "\n";
    }
    return out;
  }
  testing::TempDir folders_{QUORVEX_BUILD_DIR};
  std::string six_;
  std::string ref_;
};

TEST_F(AttachedFolderTurns, AnAttachedFoldersFilesAreFoundReadEditedAndRunByTheirWholePaths) {
  bind(kChat);
  // A first turn in the main folder alone; its terminal session is open before the folders come.
  run_turn("Look around.", {{{"main_read", "workspace_read_files", {{"paths", {"README.md"}}}},
                             {"first_run", "terminal_run", {{"command", "echo started"}, {"purpose", "warm up"}}}}});
  attach(six_, true);
  attach(ref_, false);

  const std::string six_py = six_ + "/six.py";
  const std::string ref_py = ref_ + "/ref.py";
  const Json six_edit{{"edits", Json::array({Json{{"path", six_py},
                                                  {"exact_text_to_replace", "return metaclass"},
                                                  {"replacement_text", "return metaclass  # edited"}}})}};
  const Json ref_edit{{"edits", Json::array({Json{{"path", ref_py},
                                                  {"exact_text_to_replace", "[1, 2, 3]"},
                                                  {"replacement_text", "[9]"}}})}};
  std::size_t before = turn_requests().size();
  run_turn("Use add_metaclass from six.",
           {{{"find", "workspace_query", {{"query", "add_metaclass"}}}},
            {{"read_six", "workspace_read_files", {{"paths", {six_py}}}},
             {"read_both", "workspace_read_files", {{"paths", {"README.md", six_ + "/README.md"}}}}},
            {{"edit_six", "files_make_edits", six_edit}},
            {{"edit_ref", "files_make_edits", ref_edit}},
            {{"run_cat", "terminal_run", {{"command", "cat " + six_py + " " + ref_py}, {"purpose", "show"}}}}});
  std::vector<ProviderRequest> requests = turn_requests();
  ASSERT_EQ(requests.size(), before + 6);

  // The map names the attached folders and their files by whole paths, the main folder's by rooted ones.
  const std::string map = map_of(requests[before]);
  EXPECT_TRUE(has(map, "ATTACHED FOLDER: " + six_ + " (read+write)")) << map;
  EXPECT_TRUE(has(map, "ATTACHED FOLDER: " + ref_ + " (read-only)")) << map;
  EXPECT_TRUE(has(map, six_py)) << map;
  EXPECT_FALSE(has(map, "\n/six.py")) << map;
  EXPECT_TRUE(has(map, "/src/app.ts")) << map;

  // The query finds the attached file by the path the read takes.
  EXPECT_TRUE(has(heard(requests, before, "find"), six_py)) << heard(requests, before, "find");

  // The reads show the files, each by its own path, and CURRENT VERSIONS holds their text.
  for (const char* call : {"read_six", "read_both"}) {
    const std::string said = heard(requests, before, call);
    EXPECT_FALSE(has(said, "no such file")) << call << ": " << said;
    EXPECT_FALSE(has(said, "failed")) << call << ": " << said;
  }
  EXPECT_TRUE(has(heard(requests, before, "read_both"), "/README.md")) << heard(requests, before, "read_both");
  EXPECT_TRUE(has(heard(requests, before, "read_both"), six_ + "/README.md")) << heard(requests, before, "read_both");
  const std::string after_reads = requests[before + 2].body.dump();
  EXPECT_TRUE(has(after_reads, "def add_metaclass(metaclass):")) << "the attached file's text is seated";
  EXPECT_TRUE(has(after_reads, "# Six")) << "the attached README's text is seated";
  EXPECT_TRUE(has(after_reads, "# Shop")) << "the main README's text is seated";

  // The edit of the read+write folder is made; the read-only folder's is refused with a word.
  EXPECT_EQ(testing::read_text(six_py), "def add_metaclass(metaclass):\n    return metaclass  # edited\n");
  EXPECT_FALSE(has(heard(requests, before, "edit_six"), "failed")) << heard(requests, before, "edit_six");
  EXPECT_TRUE(has(requests[before + 3].body.dump(), "return metaclass  # edited")) << "the edited text is seated";
  EXPECT_EQ(testing::read_text(ref_py), kRef);
  EXPECT_TRUE(has(heard(requests, before, "edit_ref"), "read-only")) << heard(requests, before, "edit_ref");

  // The terminal session opened before the folders came reads both.
  const std::string ran = heard(requests, before, "run_cat");
  EXPECT_TRUE(has(ran, "# edited")) << ran;
  EXPECT_TRUE(has(ran, "REFERENCE_TABLE")) << ran;

  // After a restart the next turn reads the edited file by its whole path again and finds it.
  start_host_again();
  before = turn_requests().size();
  run_turn("Read it again.", {{{"read_again", "workspace_read_files", {{"paths", {six_py}}}},
                               {"find_again", "workspace_query", {{"query", "add_metaclass"}}}}});
  requests = turn_requests();
  ASSERT_EQ(requests.size(), before + 2);
  EXPECT_FALSE(has(heard(requests, before, "read_again"), "no such file")) << heard(requests, before, "read_again");
  EXPECT_TRUE(has(requests.back().body.dump(), "return metaclass  # edited"));
  EXPECT_TRUE(has(heard(requests, before, "find_again"), six_py)) << heard(requests, before, "find_again");
  EXPECT_TRUE(has(map_of(requests[before]), six_py)) << map_of(requests[before]);
}

}  // namespace
}  // namespace quorvex::host_turn::attached_folders
