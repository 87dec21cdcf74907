// The arguments every command of the list reads before anything else, with their texts.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "commands/command_table.h"

namespace quorvex::commands {
namespace {

shell::InvokeCall call_of(std::string command, shell::InvokeArgs args) {
  shell::InvokeCall call;
  call.command = std::move(command);
  call.args = std::move(args);
  return call;
}

std::string error_of(const Status& status) { return status.ok() ? "<ok>" : status.error(); }

// Reads the call's arguments as its command would.
std::string read_error(const std::string& command, shell::InvokeArgs args) {
  const CommandEntry* entry = find_command_entry(command);
  if (entry == nullptr) return "<no such command>";
  return error_of(entry->check_args(call_of(command, std::move(args))));
}

TEST(CommandArgs, EveryCommandListsDistinctTypedKeys) {
  for (const CommandEntry& entry : command_table()) {
    std::set<std::string> keys;
    for (const ArgInfo& arg : entry.args()) {
      EXPECT_FALSE(arg.key.empty()) << entry.name;
      EXPECT_FALSE(arg.type.empty()) << entry.name;
      EXPECT_TRUE(keys.insert(arg.key).second) << entry.name << " repeats " << arg.key;
    }
  }
}

TEST(CommandArgs, RequestsFollowTheListedKeys) {
  struct Case {
    const char* command;
    std::vector<std::string> keys;  // "key:type" or "key:type?" for optional
  };
  const Case cases[] = {
      {"vantor_chat_lane_snapshot", {}},
      {"vantor_chat_lane_is_generating", {"lane:LaneId"}},
      {"vantor_chat_lane_bind", {"request:BindChatRequest"}},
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
      {"vantor_fetch_workspace_blocks_by_ids", {"ids:list of string"}},
      {"vantor_review_workspace_diffs", {"args:any?"}},
      {"vantor_execute_command",
       {"command:string", "options:CommandOptions?", "threadId:string?", "workspaceRootPath:string?"}},
      {"vantor_record_workspace_mutation", {"folder:string", "args:RecordWorkspaceMutationRequest"}},
  };
  for (const auto& c : cases) {
    const CommandEntry* entry = find_command_entry(c.command);
    ASSERT_NE(entry, nullptr) << c.command;
    std::vector<std::string> keys;
    for (const ArgInfo& arg : entry->args()) keys.push_back(arg.key + ":" + arg.type + (arg.optional ? "?" : ""));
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
      {"vantor_review_workspace_diffs", R"({})", "<ok>"},
      {"vantor_review_workspace_diffs", R"({"args": null})", "<ok>"},
      {"vantor_run_tool", R"({"name": "n", "run": {}})", "command vantor_run_tool missing required key args"},
      {"vantor_run_tool", R"({"name": "n", "args": null, "run": {}})", "<ok>"},
      {"vantor_desktop_brain_archive_thread", R"({"threadId": "t", "updatedAt": "u", "threadIdB": 3})",
       "invalid args `threadIdB` for command `vantor_desktop_brain_archive_thread`: invalid type: integer `3`, "
       "expected a string"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_error(c.command, Json::parse(c.args)), c.error) << c.command << " " << c.args;
  }
}

TEST(CommandArgs, BytesPayloadFailsAtTheFirstKey) {
  EXPECT_EQ(read_error("vantor_lane_file_tree", shell::RawBytes{1}),
            "command vantor_lane_file_tree expected a value for key threadId but the IPC call used a bytes payload");
  EXPECT_EQ(read_error("vantor_column_add", shell::RawBytes{1}), "<ok>");  // no arguments, nothing to read
}

}  // namespace
}  // namespace quorvex::commands
