#include "peer/routes/turn_route_requests.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "agent/turn/host_llm_settings.h"
#include "paths/workspace_root.h"
#include "peer/routes/turn_route_answers.h"
#include "peer/routes/turn_route_chats.h"
#include "testing/temp_dir.h"

namespace quorvex::peer {
namespace {

TEST(PeerTurnRequests, FolderAndPromptAreRequiredTexts) {
  struct Case {
    const char* name;
    Json body;
    std::string error;  // empty: read
  };
  const std::vector<Case> cases = {
      {"both", {{"folder", " /w "}, {"prompt", " hi "}}, ""},
      {"no folder", {{"prompt", "hi"}}, kFolderRequired},
      {"blank folder", {{"folder", "  "}, {"prompt", "hi"}}, kFolderRequired},
      {"null folder", {{"folder", nullptr}, {"prompt", "hi"}}, kFolderRequired},
      {"folder not a text", {{"folder", 7}, {"prompt", "hi"}}, "folder must be a string."},
      {"no prompt", {{"folder", "/w"}}, kPromptRequired},
      {"blank prompt", {{"folder", "/w"}, {"prompt", " \n\t"}}, kPromptRequired},
      {"prompt not a text", {{"folder", "/w"}, {"prompt", Json::array()}}, "prompt must be a string."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = read_folder_prompt_request(c.body);
    if (c.error.empty()) {
      ASSERT_TRUE(read.ok()) << read.error();
      EXPECT_EQ(read->folder, "/w");
      EXPECT_EQ(read->prompt, "hi");
      EXPECT_FALSE(read->llm);
    } else {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error(), c.error);
    }
  }
}

TEST(PeerTurnRequests, MessageReadsItsAliasesAndKeepsPolishAsGiven) {
  auto read = read_message_request({{"thread_id", " t1 "},
                                    {"text", " do it "},
                                    {"mode", " Roduzazed "},
                                    {"job_id", " j1 "},
                                    {"polish_directives", " keep it short "},
                                    {"workspace_root", "  "},
                                    {"llm", {{"model", "m"}, {"endpoint", "http://127.0.0.1:1/v1"}}}});
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->thread_id, "t1");
  EXPECT_EQ(read->message, "do it");
  EXPECT_EQ(read->mode, " Roduzazed ");
  EXPECT_EQ(read->job_id, "j1");
  EXPECT_EQ(read->polish_directives, " keep it short ");
  EXPECT_FALSE(read->workspace_root);
  ASSERT_TRUE(read->llm);
  EXPECT_EQ(read->llm->provider, "openai_compatible");

  // The camel-case key wins over its alias.
  auto camel = read_message_request(
      {{"threadId", "a"}, {"thread_id", "b"}, {"message", "m"}, {"text", "x"}, {"workspaceRoot", " /w "}});
  ASSERT_TRUE(camel.ok()) << camel.error();
  EXPECT_EQ(camel->thread_id, "a");
  EXPECT_EQ(camel->message, "m");
  EXPECT_EQ(camel->workspace_root, "/w");
  EXPECT_TRUE(camel->job_id.empty());
  EXPECT_FALSE(camel->mode);
}

TEST(PeerTurnRequests, MessageRefusesMissingTextsAndWrongKinds) {
  const std::vector<std::pair<Json, std::string>> cases = {
      {{{"message", "m"}}, kThreadIdRequired},
      {{{"threadId", " "}, {"message", "m"}}, kThreadIdRequired},
      {{{"threadId", "t"}}, kMessageRequired},
      {{{"threadId", "t"}, {"message", "  "}}, kMessageRequired},
      {{{"threadId", "t"}, {"message", "m"}, {"mode", true}}, "mode must be a string."},
      {{{"threadId", "t"}, {"message", "m"}, {"jobId", 3}}, "jobId must be a string."},
      {{{"threadId", "t"}, {"message", "m"}, {"workspaceRoot", Json::object()}}, "workspaceRoot must be a string."},
  };
  for (const auto& [body, error] : cases) {
    SCOPED_TRACE(body.dump());
    auto read = read_message_request(body);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), error);
  }
}

TEST(PeerTurnRequests, SettingsAreTheBodysElseTheSeatedOnesAndMustBeRunnable) {
  turn::HostProviderSeat seat;
  records::HostTurnLlmOverlay seated;
  seated.provider = "openrouter";
  seated.api_key = "seat-key";
  seated.model = "seat/model";
  turn::set_host_provider_seat(seat, seated);

  records::HostTurnLlmOverlay asked;
  asked.model = " own/model ";
  asked.endpoint = " http://127.0.0.1:9/v1 ";
  auto own = resolve_peer_llm(asked, &seat);
  ASSERT_TRUE(own.ok()) << own.error();
  EXPECT_EQ(own->model, "own/model");
  EXPECT_EQ(own->endpoint, "http://127.0.0.1:9/v1");
  EXPECT_EQ(own->provider, "openai_compatible");

  auto fallback = resolve_peer_llm(std::nullopt, &seat);
  ASSERT_TRUE(fallback.ok()) << fallback.error();
  EXPECT_EQ(fallback->model, "seat/model");

  // Settings the body brings are used or refused, never swapped for the seated ones.
  records::HostTurnLlmOverlay keyless;
  keyless.provider = "openrouter";
  keyless.model = "m";
  auto refused = resolve_peer_llm(keyless, &seat);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), kNoRunnableProvider);

  turn::HostProviderSeat empty;
  auto none = resolve_peer_llm(std::nullopt, &empty);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), kNoRunnableProvider);
  EXPECT_FALSE(resolve_peer_llm(std::nullopt, nullptr).ok());
}

TEST(PeerTurnFolders, AFolderMustBeAnAbsoluteWritableFolder) {
  testing::TempDir dir;
  const std::filesystem::path project = dir.path() / "project";
  std::filesystem::create_directories(project);
  std::filesystem::create_directory_symlink(project, dir.path() / "link");
  { std::ofstream(dir.path() / "file.txt") << "x"; }

  auto canonical = check_peer_folder(ports::AppPaths{}, " " + (dir.path() / "link").string() + "/ ");
  ASSERT_TRUE(canonical.ok()) << canonical.error();
  EXPECT_EQ(*canonical, std::filesystem::canonical(project).string());

  const std::vector<std::pair<std::string, std::string_view>> refused = {
      {"relative/folder", paths::kWorkspaceNotAbsolute},
      {(dir.path() / "missing").string(), paths::kWorkspaceMissing},
      {(dir.path() / "file.txt").string(), paths::kWorkspaceNotFolder},
      {"/", paths::kWorkspaceIsFilesystemRoot},
      {"/usr", paths::kSystemFolderNotWritable},
  };
  for (const auto& [folder, error] : refused) {
    SCOPED_TRACE(folder);
    auto checked = check_peer_folder(ports::AppPaths{}, folder);
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error(), error);
  }
}

TEST(PeerTurnAnswers, StatusTextsAndAbsentValuesAsNull) {
  host_turn::TurnOutcome outcome;
  outcome.thread_id = "t1";
  outcome.turn_id = "turn-1";
  outcome.assistant_text = "Done.";
  EXPECT_EQ(to_json_text(turn_answer_json(outcome)).value(),
            R"({"ok":true,"threadId":"t1","turnId":"turn-1","status":"turn_complete","assistantText":"Done.",)"
            R"("error":null})");

  outcome.status = host_turn::TurnStatus::Stopped;
  outcome.turn_id.reset();
  outcome.error = "Stopped by you.";
  const OrderedJson stopped = turn_answer_with_receipt_json(outcome);
  EXPECT_EQ(stopped["ok"], false);
  EXPECT_EQ(stopped["status"], "cancelled");
  EXPECT_TRUE(stopped["turnId"].is_null());
  EXPECT_EQ(stopped["error"], "Stopped by you.");
  EXPECT_TRUE(stopped["turnReceipt"].is_object());
  EXPECT_TRUE(stopped["turnReceipt"]["mutationReceipts"].is_array());
  EXPECT_EQ(turn_status_text(host_turn::TurnStatus::Failed), std::string("failed"));
}

}  // namespace
}  // namespace quorvex::peer
