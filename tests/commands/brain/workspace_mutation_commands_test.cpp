// The mutation ledger commands: a change recorded, read back and undone byte for byte.

#include "commands/brain/workspace_mutation_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "brain_command_app.h"
#include "testing/file_text.h"

namespace quorvex::commands {
namespace {

namespace fs = std::filesystem;
using testing::BrainCommandApp;

Json mutation(const std::string& id, const std::string& created_at, const std::string& path,
              const std::string& before, const std::string& after) {
  return {{"id", id},
          {"createdAt", created_at},
          {"threadId", "chat-1"},
          {"summary", "edit " + path},
          {"files",
           {{{"path", path}, {"operation", "edit"}, {"beforeContent", before}, {"afterContent", after}}}}};
}

void write_bytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

TEST(WorkspaceMutationCommands, RecordedChangeIsUndoneByteForByte) {
  BrainCommandApp app;
  const fs::path folder = app.workspace("alpha");
  fs::create_directories(folder / "src");
  const fs::path file = folder / "src" / "app.ts";
  const std::string original = "line one\r\nline two\r\n\tend\r\n";
  const std::string edited = "line one\nline 2\n";
  write_bytes(file, original);

  EXPECT_TRUE(
      app.value("vantor_record_workspace_mutation",
                {{"folder", folder.string()},
                 {"args",
                  {{"mutation", mutation("m1", "2026-01-01T10:00:00Z", "src\\app.ts", original, edited)}}}})
          .is_null());
  write_bytes(file, edited);
  // A second, older change of another file: not the latest.
  app.value("vantor_record_workspace_mutation",
            {{"folder", folder.string()},
             {"args", {{"mutation", mutation("m0", "2025-12-31T10:00:00Z", "README.md", "a", "b")}}}});

  // Surrounding blanks in the folder find the same store; a blank path means the whole workspace.
  Json latest = app.value("vantor_get_latest_workspace_mutation",
                          {{"folder", "  " + folder.string() + "  "}, {"path", "  "}});
  EXPECT_EQ(latest["id"], "m1");
  latest = app.value("vantor_get_latest_workspace_mutation",
                     {{"folder", folder.string()}, {"path", "/src/app.ts"}});
  ASSERT_EQ(latest["id"], "m1");
  ASSERT_EQ(latest["files"].size(), 1u);
  const std::string restored = latest["files"][0]["beforeContent"].get<std::string>();
  write_bytes(file, restored);
  EXPECT_EQ(quorvex::testing::read_text(file), original);

  EXPECT_TRUE(app.value("vantor_mark_workspace_mutation_rolled_back",
                        {{"folder", folder.string()},
                         {"args", {{"mutationId", " m1 "}, {"rollbackMutationId", "u1"}}}})
                  .is_null());
  EXPECT_EQ(app.value("vantor_get_latest_workspace_mutation", {{"folder", folder.string()}})["id"], "m0");
  EXPECT_TRUE(
      app.value("vantor_get_latest_workspace_mutation", {{"folder", folder.string()}, {"path", "src/app.ts"}})
          .is_null());
  EXPECT_TRUE(app.value("vantor_mark_workspace_mutation_rolled_back",
                        {{"folder", folder.string()}, {"args", {{"mutationId", "unknown"}}}})
                  .is_null());
  EXPECT_TRUE(app.take_brain_events().empty());
}

TEST(WorkspaceMutationCommands, RefusalsKeepTheirTexts) {
  BrainCommandApp app;
  const std::string folder = app.workspace("alpha").string();
  EXPECT_EQ(app.error("vantor_record_workspace_mutation", {{"folder", " \t"}, {"args", {{"mutation", {}}}}}),
            "folder is required for workspace mutation.");
  EXPECT_EQ(app.error("vantor_record_workspace_mutation", {{"folder", folder}}),
            "command vantor_record_workspace_mutation missing required key args");
  EXPECT_EQ(app.error("vantor_record_workspace_mutation",
                      {{"folder", folder}, {"args", {{"mutation", {{"files", {{{"path", "a"}}}}}}}}}),
            "mutation.id is required");
  EXPECT_EQ(
      app.error("vantor_record_workspace_mutation",
                {{"folder", folder}, {"args", {{"mutation", {{"id", "m"}, {"files", Json::array()}}}}}}),
      "mutation.files is required");
  EXPECT_EQ(app.error("vantor_get_latest_workspace_mutation", {{"folder", nullptr}})
                .rfind("invalid args `folder` for command `vantor_get_latest_workspace_mutation`: ", 0),
            0u);
  // A folder that does not exist still gets its own, empty ledger.
  EXPECT_TRUE(
      app.value("vantor_get_latest_workspace_mutation", {{"folder", (app.root() / "nowhere").string()}})
          .is_null());
  EXPECT_FALSE(fs::exists(app.root() / "nowhere"));
}

}  // namespace
}  // namespace quorvex::commands
