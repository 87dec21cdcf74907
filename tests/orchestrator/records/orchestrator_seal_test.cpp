#include "orchestrator/records/orchestrator_seal.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "orchestrator/records/read_error.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace quorvex::orchestrator {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

constexpr const char* kJobId = "0f8fad5b-d9cb-469f-a165-70867728950e";

OrchestratorSeal sample_seal() {
  OrchestratorSession session;
  session.coding_thread_id = "thread-a";
  PrepReceipt prep;
  prep.current_world_state = "map";
  return new_orchestrator_seal(kJobId, "/p", "ship", "notes", 3, PauseReason::kTokens, std::move(session),
                            std::move(prep), "model-x");
}

// The members of a minimal seal text, each given as `"key": value`.
std::string seal_text_without(std::initializer_list<std::string_view> left_out, std::string extra = "") {
  const std::pair<std::string_view, std::string> members[] = {
      {"schemaVersion", "1"},
      {"jobId", std::string("\"") + kJobId + "\""},
      {"projectFolder", "\"/p\""},
      {"outcomeIntent", "\"o\""},
      {"rounds", "0"},
      {"pauseReason", "\"user\""},
      {"pausedAtMs", "-5"},
      {"session", R"({"turns": []})"},
      {"prep", R"({"currentWorldState": ""})"},
  };
  std::string text = "{";
  for (const auto& [key, value] : members) {
    if (std::find(left_out.begin(), left_out.end(), key) != left_out.end()) continue;
    if (text.size() > 1) text += ", ";
    text += "\"" + std::string(key) + "\": " + value;
  }
  if (!extra.empty()) text += (text.size() > 1 ? ", " : "") + extra;
  return text + "}";
}

TEST(RoduzazedSeal, ANewSealIsWrittenAndReadBack) {
  TempDir base;
  OrchestratorSeal seal = sample_seal();
  EXPECT_EQ(seal.schema_version, 1u);
  EXPECT_EQ(seal.thread_id, "thread-a");
  EXPECT_FALSE(seal.pending_flight.has_value());
  EXPECT_GT(seal.paused_at_ms, 1'700'000'000'000);
  seal.thread_id.reset();

  auto path = write_orchestrator_seal(seal, base.path() / "deep" / "brain");
  ASSERT_TRUE(path.ok()) << path.error();
  EXPECT_EQ(*path, base.path() / "deep" / "brain" / "roduzazed-seals" / (std::string(kJobId) + ".json"));
  const std::string text = read_text(*path);
  EXPECT_EQ(text.rfind("{\n  \"schemaVersion\": 1,\n  \"jobId\": ", 0), 0u) << text;
  EXPECT_NE(text.find("\n  \"threadId\": null,\n"), std::string::npos);
  EXPECT_NE(text.find("\n  \"pauseReason\": \"tokens\",\n"), std::string::npos);
  EXPECT_NE(text.find("\n  \"session\": {\n    \"turns\": [],\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 26), "\n  \"pendingFlight\": null\n}");

  auto back = read_orchestrator_seal(base.path() / "deep" / "brain", kJobId);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, seal);
}

TEST(RoduzazedSeal, WritingAgainReplacesTheSealAndLeavesNoTemporaryFile) {
  TempDir base;
  OrchestratorSeal seal = sample_seal();
  ASSERT_TRUE(write_orchestrator_seal(seal, base.path()).ok());
  seal.rounds = 9;
  seal.pending_flight = PendingFlight(MessageFlight{"again", "b"});
  ASSERT_TRUE(write_orchestrator_seal(seal, base.path()).ok());
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(base.path() / "roduzazed-seals")) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{std::string(kJobId) + ".json"});
  auto back = read_orchestrator_seal(base.path(), kJobId);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back->rounds, 9u);
  EXPECT_EQ(back->pending_flight, seal.pending_flight);
}

TEST(RoduzazedSeal, ReadingErrors) {
  struct Case {
    std::string text;
    std::string error;  // the start of the error
  } cases[] = {
      {seal_text_without({}), "<ok>"},
      {seal_text_without({"schemaVersion"}, R"("schemaVersion": 2)"), "Unsupported Roduzazed seal schema 2 (expected 1)."},
      {seal_text_without({"schemaVersion"}, R"("schemaVersion": 1.0)"),
       "Could not parse Roduzazed seal: invalid type: floating point `1.0`, expected u32"},
      {seal_text_without({"jobId"}), "Could not parse Roduzazed seal: missing field `jobId`"},
      {seal_text_without({"jobId", "schemaVersion"}), "Could not parse Roduzazed seal: missing field `schemaVersion`"},
      {seal_text_without({}, R"("note": 5)"), "<ok>"},
      {seal_text_without({}, std::string("\"jobId\": \"") + kJobId + "\""),
       "Could not parse Roduzazed seal: duplicate field `jobId`"},
      {seal_text_without({"pauseReason"}, R"("pauseReason": "paused")"),
       "Could not parse Roduzazed seal: unknown variant `paused`, expected one of `user`, `tokens`, `provider`, "
       "`disconnect`, `error`"},
      {seal_text_without({"rounds"}, R"("rounds": -1)"), "Could not parse Roduzazed seal: invalid value: integer `-1`"},
      {seal_text_without({}, R"("driverModel": null)"), "Could not parse Roduzazed seal: invalid type: null"},
      {seal_text_without({}, R"("threadId": null, "pendingFlight": null)"), "<ok>"},
      {seal_text_without({"session"}, R"("session": {})"), "Could not parse Roduzazed seal: missing field `turns`"},
      {seal_text_without({"prep"}, R"("prep": {"currentWorldState": "", "research": {"ran": true}})"),
       "Could not parse Roduzazed seal: missing field `instruction`"},
      {seal_text_without({}, R"("pendingFlight": {"kind": "message"})"),
       "Could not parse Roduzazed seal: missing field `text`"},
      {seal_text_without({}) + " \n\t", "<ok>"},
      {seal_text_without({}) + " }", "Could not parse Roduzazed seal: trailing characters"},
      {"[1]", "Could not parse Roduzazed seal: invalid"},
      {"\"seal\"", "Could not parse Roduzazed seal: invalid type: string \"seal\", expected struct RoduzazedSeal"},
  };
  for (const auto& c : cases) {
    TempDir base;
    write_text(base.path() / "roduzazed-seals" / (std::string(kJobId) + ".json"), c.text);
    const std::string error = error_of(read_orchestrator_seal(base.path(), kJobId));
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.text << " -> " << error;
  }
}

TEST(RoduzazedSeal, MissingMembersReadAsDefaultsAndAllThirteenAreWrittenBack) {
  auto seal = parse_orchestrator_seal(seal_text_without({}, R"("note": {"deep": [1]})"));
  ASSERT_TRUE(seal.ok()) << seal.error();
  EXPECT_EQ(seal->notes_for_coding_agent_supervisor, "");
  EXPECT_EQ(seal->driver_model, "");
  EXPECT_FALSE(seal->thread_id.has_value());
  EXPECT_FALSE(seal->pending_flight.has_value());
  EXPECT_EQ(seal->paused_at_ms, -5);
  const std::string text = *render_orchestrator_seal(*seal);
  std::size_t members = 0;
  for (std::size_t at = text.find("\n  \""); at != std::string::npos; at = text.find("\n  \"", at + 1)) ++members;
  EXPECT_EQ(members, 13u) << text;
  EXPECT_EQ(text.find("\"note\""), std::string::npos);
}

TEST(RoduzazedSeal, ExistsAndDelete) {
  TempDir base;
  EXPECT_FALSE(orchestrator_seal_exists(base.path(), kJobId));
  EXPECT_TRUE(delete_orchestrator_seal(base.path(), kJobId).ok());  // nothing to delete
  const fs::path folder_of_that_name = base.path() / "roduzazed-seals" / (std::string(kJobId) + ".json");
  fs::create_directories(folder_of_that_name);
  EXPECT_FALSE(orchestrator_seal_exists(base.path(), kJobId));
  fs::remove(folder_of_that_name);

  ASSERT_TRUE(write_orchestrator_seal(sample_seal(), base.path()).ok());
  EXPECT_TRUE(orchestrator_seal_exists(base.path(), kJobId));
  EXPECT_TRUE(delete_orchestrator_seal(base.path(), kJobId).ok());
  EXPECT_FALSE(orchestrator_seal_exists(base.path(), kJobId));
  EXPECT_EQ(error_of(read_orchestrator_seal(base.path(), kJobId)).rfind("Could not read Roduzazed seal: ", 0), 0u);
}

TEST(RoduzazedSeal, AJobIdThatIsNotMintedIsRefusedEverywhere) {
  const std::string hostile[] = {
      "",
      "../x",
      "..",
      "/etc/passwd",
      "a/b",
      std::string(kJobId) + "/../../x",
      "../../../../../../tmp/0f8fad5b-d9cb-469f-a165-7086772",
      "0F8FAD5B-D9CB-469F-A165-70867728950E",  // not the minted (lower-case) form
      "0f8fad5b-d9cb-469f-a165-70867728950e.json",
      " 0f8fad5b-d9cb-469f-a165-70867728950e",
      "0f8fad5b-d9cb-469f-a165-70867728950",
      "0f8fad5bd9cb469fa16570867728950e",
      "0f8fad5b-d9cb-469f-a165-7086772895/e",
      "0f8fad5b-d9cb-469f-a165-70867728950g",
      std::string("0f8fad5b-d9cb-469f-a165-70867728950\0", 36),
      "{0f8fad5b-d9cb-469f-a165-70867728950e}",
  };
  const std::string refusal =
      "Roduzazed seal refused: the job id is not one the Roduzazed mints (a lower-case hyphenated UUID).";
  for (const std::string& id : hostile) {
    TempDir root;
    const fs::path base = root.path() / "brain";
    fs::create_directories(base);
    write_text(root.path() / "x.json", "keep");
    write_text(base / "roduzazed-seals" / "x.json", "keep");
    EXPECT_FALSE(is_minted_job_id(id)) << id;
    EXPECT_EQ(error_of(orchestrator_seal_path(base, id)), refusal) << id;
    OrchestratorSeal seal = sample_seal();
    seal.job_id = id;
    EXPECT_EQ(error_of(write_orchestrator_seal(seal, base)), refusal) << id;
    EXPECT_EQ(error_of(read_orchestrator_seal(base, id)), refusal) << id;
    EXPECT_FALSE(orchestrator_seal_exists(base, id)) << id;
    const Status deleted = delete_orchestrator_seal(base, id);
    ASSERT_FALSE(deleted.ok()) << id;
    EXPECT_EQ(deleted.error(), refusal);
    EXPECT_EQ(read_text(root.path() / "x.json"), "keep") << id;
    EXPECT_EQ(read_text(base / "roduzazed-seals" / "x.json"), "keep") << id;
  }
  EXPECT_TRUE(is_minted_job_id(kJobId));
}

TEST(RoduzazedSeal, NoCredentialReachesTheSeal) {
  TempDir base;
  OrchestratorSeal seal = sample_seal();
  // A job's seal holds the brief's texts, never its model overlay.
  ASSERT_TRUE(write_orchestrator_seal(seal, base.path()).ok());
  const std::string text = read_text(base.path() / "roduzazed-seals" / (std::string(kJobId) + ".json"));
  EXPECT_EQ(text.find("apiKey"), std::string::npos);
  EXPECT_EQ(text.find("api_key"), std::string::npos);
  EXPECT_EQ(text.find("byok"), std::string::npos);
}

// A writer killed at any moment leaves the previous seal or the new one, whole.
TEST(RoduzazedSeal, AKillDuringTheWriteLeavesAWholeSeal) {
  TempDir base;
  OrchestratorSeal seal = sample_seal();
  ASSERT_TRUE(write_orchestrator_seal(seal, base.path()).ok());
  OrchestratorSeal on_disk = seal;
  int replaced = 0;
  for (int round = 1; round <= 30; ++round) {
    OrchestratorSeal next = seal;
    next.rounds = static_cast<std::uint32_t>(round);
    next.session.turns.assign(60 + round, OrchestratorTurn{"user", std::string(16'000, static_cast<char>('a' + round % 26)),
                                                       "a"});
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const bool ok = write_orchestrator_seal(next, base.path()).ok();
      ::_exit(ok ? 0 : 1);
    }
    // Kills at varying points: before the temporary file, during its write, around the rename, after.
    const int step = round % 10;
    ::usleep(static_cast<useconds_t>(step * step * 3000));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    auto read = read_orchestrator_seal(base.path(), kJobId);
    ASSERT_TRUE(read.ok()) << "round " << round << ": " << read.error();
    if (*read == next) {
      ++replaced;
    } else {
      ASSERT_EQ(*read, on_disk) << "round " << round;
    }
    on_disk = std::move(*read);
  }
  RecordProperty("replaced", replaced);

  // A writer left alone finishes, and its seal is the one read.
  OrchestratorSeal last = seal;
  last.rounds = 1000;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(write_orchestrator_seal(last, base.path()).ok() ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto read = read_orchestrator_seal(base.path(), kJobId);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, last);
}

}  // namespace
}  // namespace quorvex::orchestrator
