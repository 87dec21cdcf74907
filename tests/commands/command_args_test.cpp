#include "commands/command_args.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "commands/command_table.h"

namespace quorvex::commands {
namespace {

shell::InvokeCall call_of(std::string command, Json args) {
  shell::InvokeCall call;
  call.command = std::move(command);
  call.args = std::move(args);
  return call;
}

std::string error_of(const Status& status) { return status.ok() ? "<ok>" : status.error(); }

TEST(CommandArgs, EveryCommandHasItsRow) {
  ASSERT_EQ(command_arg_rows().size(), kCommandCount);
  std::set<std::string> keys_seen;
  for (std::size_t i = 0; i < kCommandCount; ++i) {
    const CommandArgs& row = command_args(i);
    EXPECT_EQ(row.command, kCommandTable[i].name);
    std::set<std::string_view> keys;
    for (const ArgSpec& arg : row.args()) {
      EXPECT_FALSE(arg.key.empty()) << row.command;
      EXPECT_FALSE(arg.type.empty()) << row.command;
      EXPECT_NE(arg.check, nullptr) << row.command;
      EXPECT_TRUE(keys.insert(arg.key).second) << row.command << " repeats " << arg.key;
    }
  }
}

TEST(CommandArgs, RowsFollowTheListedKeys) {
  struct Case {
    const char* command;
    std::vector<std::string> keys;  // "key:type" or "key:type?" for optional
  };
  const Case cases[] = {
      {"vantor_chat_lane_snapshot", {}},
      {"vantor_chat_lane_is_generating", {"lane:LaneId"}},
      {"vantor_host_provider_set", {"llm:HostTurnLlmOverlay?"}},
      {"vantor_write_file",
       {"path:string", "content:string", "source:string?", "threadId:string?", "workspaceRootPath:string?"}},
      {"vantor_run_tool", {"name:string", "args:any", "run:RunContext"}},
      {"vantor_search_snippets", {"query:string", "limit:u32?", "forAgent:bool?"}},
      {"vantor_native_audio_claim_chunk", {"sessionId:string", "sequence:u32"}},
      {"vantor_desktop_brain_archive_thread",
       {"threadId:string", "updatedAt:string", "roduzazedJobId:string?", "threadIdB:string?"}},
      {"vantor_host_chat_turn_cancel_tool", {"request:HostChatTurnCancelToolRequest"}},
      {"gateway_set_enabled", {"enabled:bool", "config:GatewayConfig?"}},
  };
  for (const auto& c : cases) {
    const auto index = find_command_index(c.command);
    ASSERT_TRUE(index) << c.command;
    std::vector<std::string> keys;
    for (const ArgSpec& arg : command_args(*index).args()) {
      keys.push_back(std::string(arg.key) + ":" + std::string(arg.type) + (arg.optional ? "?" : ""));
    }
    EXPECT_EQ(keys, c.keys) << c.command;
  }
}

TEST(CommandArgs, ReadsInTheListedOrder) {
  struct Case {
    const char* command;
    const char* args;
    const char* error;
  };
  const Case cases[] = {
      {"vantor_move_path", R"({})", "command vantor_move_path missing required key fromPath"},
      {"vantor_move_path", R"({"toPath": 1})", "command vantor_move_path missing required key fromPath"},
      {"vantor_move_path", R"({"fromPath": "a", "toPath": 1})",
       "invalid args `toPath` for command `vantor_move_path`: invalid type: integer `1`, expected a string"},
      {"vantor_move_path", R"({"fromPath": "a", "toPath": "b", "threadId": null, "workspaceRootPath": false})",
       "invalid args `workspaceRootPath` for command `vantor_move_path`: invalid type: boolean `false`, expected a "
       "string"},
      {"vantor_move_path", R"({"fromPath": "a", "toPath": "b"})", "<ok>"},
      {"vantor_ranked_files", R"({"query": "q", "limit": "x"})",
       "invalid args `limit` for command `vantor_ranked_files`: invalid type: string \"x\", expected u32"},
      {"vantor_ranked_files", R"({"query": "q", "limit": -1})",
       "invalid args `limit` for command `vantor_ranked_files`: invalid value: integer `-1`, expected u32"},
      {"vantor_ranked_files", R"({"query": "q", "limit": 1.5})",
       "invalid args `limit` for command `vantor_ranked_files`: invalid type: floating point `1.5`, expected u32"},
      {"vantor_ranked_files", R"({"query": "q", "limit": null})", "<ok>"},
      {"vantor_ranked_files", R"({"query": "q", "limit": 4294967295})", "<ok>"},
      {"vantor_read_files", R"({"paths": "a"})",
       "invalid args `paths` for command `vantor_read_files`: invalid type: string \"a\", expected a sequence"},
      {"vantor_peer_publish_event", R"({"event": null})", "<ok>"},
      {"vantor_desktop_brain_create_thread", R"({"args": 5})",
       "invalid args `args` for command `vantor_desktop_brain_create_thread`: invalid type: integer `5`, expected "
       "struct CreateThreadArgs"},
      {"gateway_set_enabled", R"({"enabled": true, "config": null})", "<ok>"},
      {"gateway_set_enabled", R"({"enabled": true})", "<ok>"},
      {"vantor_desktop_brain_create_thread", R"({})",
       "command vantor_desktop_brain_create_thread missing required key args"},
      {"vantor_host_provider_set", R"({})", "<ok>"},
      {"vantor_host_provider_set", R"({"llm": null})", "<ok>"},
      {"vantor_host_provider_set", R"({"llm": {"baseUrl": "a", "endpoint": "b"}})",
       "invalid args `llm` for command `vantor_host_provider_set`: duplicate field `endpoint`"},
      {"vantor_chat_lane_snapshot", R"({"anything": 1})", "<ok>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(read_command_args(call_of(c.command, Json::parse(c.args)))), c.error)
        << c.command << " " << c.args;
  }
}

TEST(CommandArgs, BytesPayloadFailsAtTheFirstKey) {
  shell::InvokeCall call;
  call.command = "vantor_lane_file_tree";
  call.args = shell::RawBytes{1};
  EXPECT_EQ(error_of(read_command_args(call)),
            "command vantor_lane_file_tree expected a value for key threadId but the IPC call used a bytes payload");
  call.command = "vantor_column_add";
  EXPECT_EQ(error_of(read_command_args(call)), "<ok>");  // no arguments, nothing to read
}

}  // namespace
}  // namespace quorvex::commands
