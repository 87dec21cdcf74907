// The brain commands end to end: calls sent to the test host as the page sends them, on stores in
// the host's temporary cache folder, with the events the host writes out.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "brain/turn_upsert.h"
#include "paths/brain_paths.h"
#include "support/json.h"
#include "testing/brain_store_fixture.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"
#include "testing/test_host_process.h"

namespace quorvex::commands {
namespace {

namespace fs = std::filesystem;
using quorvex::testing::answer_error;
using quorvex::testing::answer_value;
using quorvex::testing::TestHostProcess;

constexpr const char* kNotify = "vantor://desktop-brain-notify";

Json turn(const std::string& id, const std::string& text) {
  return {{"id", id},
          {"userMessage", {{"id", id + "-user"}, {"role", "user"}, {"content", text}}},
          {"rawEvents",
           {{{"id", id + "-reply"}, {"type", "message"}, {"role", "assistant"}, {"content", "ok"}}}}};
}

TEST(BrainCommandsHost, ThreadsLiveTheirWholeLifeThroughTheCommands) {
  TestHostProcess host;
  quorvex::testing::TempDir work;
  const fs::path folder = work.path() / "alpha";
  fs::create_directories(folder);

  const Json created = answer_value(host.call("vantor_desktop_brain_create_thread",
                                              {{"args", {{"folder", folder.string()}, {"title", "Plan"}}}}));
  const std::string id = created["id"].get<std::string>();
  auto event = host.next_event(kNotify);
  ASSERT_TRUE(event);
  EXPECT_EQ((*event)["payload"]["action"], "thread_created");
  EXPECT_TRUE((*event)["target"].is_null()) << "every window hears it";

  // Turns arrive the way a finished chat turn stores them, in the host's store of the folder.
  {
    auto store = paths::workspace_history_db_path_for_root(host.app_paths(), folder);
    ASSERT_TRUE(store.ok()) << store.error();
    for (const char* turn_id : {"t1", "t2", "t3"})
      ASSERT_TRUE(brain::upsert_brain_turn(*quorvex::testing::open_history_store(*store), id, turn(turn_id, turn_id)).ok());
  }
  const Json loaded =
      answer_value(host.call("vantor_desktop_brain_load_thread", {{"threadId", " " + id + " "}}));
  EXPECT_TRUE(loaded.is_null()) << "the store is read with the id as sent";
  EXPECT_EQ(answer_value(host.call("vantor_desktop_brain_load_thread", {{"threadId", id}}))["turns"].size(),
            3u);
  EXPECT_FALSE(answer_value(host.call("vantor_desktop_brain_load_feed", {{"threadId", id}})).empty());

  const Json cut =
      answer_value(host.call("vantor_desktop_brain_truncate_after",
                             {{"args", {{"threadId", id}, {"messageId", "t3-user"}, {"mode", "rewind"}}}}));
  EXPECT_EQ(cut["thread"]["turns"].size(), 2u);
  EXPECT_EQ(cut["rewoundMessage"]["content"], "t3");
  answer_value(host.call("vantor_desktop_brain_truncate_after",
                         {{"args", {{"threadId", id}, {"messageId", "t1-user"}, {"mode", "delete"}}}}));
  event = host.next_event(kNotify);
  ASSERT_TRUE(event);
  EXPECT_EQ((*event)["payload"]["action"], "thread_truncated");

  const Json fork =
      answer_value(host.call("vantor_desktop_brain_create_thread",
                             {{"args", {{"folder", folder.string()}, {"forkFromThreadId", id}}}}));
  EXPECT_EQ(fork["turns"].size(), 1u);
  const std::string fork_id = fork["id"].get<std::string>();

  EXPECT_EQ(answer_value(host.call("vantor_desktop_brain_archive_thread",
                                   {{"threadId", fork_id}, {"updatedAt", "t"}})),
            Json{fork_id});
  EXPECT_EQ(answer_value(host.call("vantor_desktop_brain_load_thread", {{"threadId", fork_id}}))["status"],
            "archived");
  EXPECT_EQ(answer_value(
                host.call("vantor_desktop_brain_delete_threads", {{"args", {{"threadIds", {id, fork_id}}}}})),
            (Json{id, fork_id}));
  EXPECT_TRUE(answer_value(host.call("vantor_desktop_brain_load_thread", {{"threadId", id}})).is_null());

  EXPECT_EQ(answer_error(host.call("vantor_desktop_brain_load_index")),
            "Open a workspace folder before running this command.");
  EXPECT_EQ(answer_error(host.call("vantor_desktop_brain_load_feed", {{"threadId", "  "}})),
            "Chat id is required for brain I/O.");
  EXPECT_EQ(answer_error(host.call("vantor_index_workspace_blocks")),
            "Open a workspace folder before running this command.");

  std::vector<std::string> actions;
  for (const Json& line : host.events()) {
    if (line["event"] == kNotify) actions.push_back(line["payload"]["action"].get<std::string>());
  }
  EXPECT_EQ(actions,
            (std::vector<std::string>{"thread_created", "thread_truncated", "thread_truncated",
                                      "thread_created", "thread_status_changed", "threads_deleted"}));
  EXPECT_EQ(host.close_and_wait().exit_code, 0);
}

TEST(BrainCommandsHost, MutationIsRecordedAndRolledBackByteForByte) {
  TestHostProcess host;
  quorvex::testing::TempDir work;
  const fs::path folder = work.path() / "alpha";
  fs::create_directories(folder);
  const fs::path file = folder / "notes.txt";
  const std::string before = "first\r\nsecond\r\n\r\n";
  const std::string after = "first\nchanged\n";
  std::ofstream(file, std::ios::binary) << after;

  const Json mutation = {
      {"id", "m1"},
      {"files",
       {{{"path", "notes.txt"}, {"operation", "edit"}, {"beforeContent", before}, {"afterContent", after}}}}};
  EXPECT_TRUE(answer_value(host.call("vantor_record_workspace_mutation",
                                     {{"folder", folder.string()}, {"args", {{"mutation", mutation}}}}))
                  .is_null());
  const Json latest = answer_value(host.call("vantor_get_latest_workspace_mutation",
                                             {{"folder", folder.string()}, {"path", "notes.txt"}}));
  ASSERT_EQ(latest["id"], "m1");
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      << latest["files"][0]["beforeContent"].get<std::string>();
  EXPECT_EQ(quorvex::testing::read_text(file), before);
  EXPECT_TRUE(answer_value(host.call("vantor_mark_workspace_mutation_rolled_back",
                                     {{"folder", folder.string()}, {"args", {{"mutationId", "m1"}}}}))
                  .is_null());
  EXPECT_TRUE(answer_value(host.call("vantor_get_latest_workspace_mutation", {{"folder", folder.string()}}))
                  .is_null());
  EXPECT_EQ(answer_error(host.call("vantor_record_workspace_mutation",
                                   {{"folder", " "}, {"args", {{"mutation", mutation}}}})),
            "folder is required for workspace mutation.");
  EXPECT_EQ(host.close_and_wait().exit_code, 0);
}

}  // namespace
}  // namespace quorvex::commands
