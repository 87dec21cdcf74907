// The commands whose answers the page's generated module types, called through the test host as a page calls
// them: each answers a value of its list row's schema, and an object answer holds no key the schema does not
// name. A row that names the wrong answer, or a handler that strays from its row, fails here.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "agent/core/host_turn_kill.h"
#include "brain/thread_load.h"
#include "brain/turn_upsert.h"
#include "commands/command_table.h"
#include "desk/side_chats.h"
#include "lanes/lane_events.h"
#include "orchestrator/host/job_feed_address.h"
#include "orchestrator/lite/lite_interjection.h"
#include "orchestrator/run/feed/wake_feed_items.h"
#include "orchestrator/table/job_reports.h"
#include "orchestrator/table/lite_finished_event.h"
#include "orchestrator/table/wake_record.h"
#include "paths/brain_paths.h"
#include "records/json_schema.h"
#include "records/page_typescript.h"
#include "support/json.h"
#include "system/stub_program.h"
#include "testing/brain_store_fixture.h"
#include "testing/host_test.h"
#include "testing/host_turn_fixture.h"
#include "testing/roduzazed_job_fixture.h"
#include "testing/roduzazed_lite_fixture.h"
#include "testing/file_microphone.h"
#include "testing/local_http_server.h"
#include "testing/local_llm_provider.h"
#include "testing/mcp_host_fixture.h"
#include "testing/test_broker.h"
#include "testing/transcription_server.h"

namespace quorvex::app {
namespace {

using testing::answer_value;

// A turn as a finished chat turn stores it: the user's message and the reply, and for "t1" a whiteboard drawn.
Json stored_turn(const std::string& id) {
  Json events = Json::array({Json{{"id", id + "-reply"}, {"type", "message"}, {"role", "assistant"}, {"content", "ok"}}});
  if (id == "t1") {
    events.push_back(Json{{"id", "wb-1"}, {"type", "tool_result"}, {"name", "explain_with_whiteboard"},
                          {"toolCallId", "call-wb"}, {"content", "drawn"}});
  }
  return Json{{"id", id},
              {"userMessage", {{"id", id + "-user"}, {"role", "user"}, {"content", "Say " + id}}},
              {"rawEvents", std::move(events)}};
}

// Every text of `value` that names a thread the calls made ("created", "forked") given as its id.
void name_threads(Json& value, const std::map<std::string, std::string>& threads) {
  if (value.is_string()) {
    if (const auto named = threads.find(value.get<std::string>()); named != threads.end()) value = named->second;
  } else if (value.is_structured()) {
    for (Json& member : value) name_threads(member, threads);
  }
}

// The schema anchored under `name` anywhere in `schema` (a record that holds itself), or none.
const Json* anchored(const Json& schema, std::string_view name) {
  if (schema.is_object() && schema.value("$anchor", std::string()) == name) return &schema;
  if (!schema.is_structured()) return nullptr;
  for (const Json& member : schema) {
    if (const Json* found = anchored(member, name)) return found;
  }
  return nullptr;
}

// Whether the value has the schema's shape, as the page's reader takes it in, and no member the schema does
// not name where it closes its properties; `path` tells where the first misfit is. A reference ("#<Name>")
// is to the schema anchored under that name in the whole schema, `root`.
bool fits(const Json& value, const Json& schema, std::string& path, const Json* root = nullptr) {
  if (root == nullptr) root = &schema;
  if (const auto reference = schema.find("$ref"); reference != schema.end()) {
    const std::string target = reference->get<std::string>();
    const Json* named = target.starts_with("#") ? anchored(*root, target.substr(1)) : nullptr;
    if (named == nullptr) return (path = " (no schema anchored as " + target + ")"), false;
    return fits(value, *named, path, root);
  }
  if (const auto shapes = schema.find("anyOf"); shapes != schema.end()) {
    for (const Json& shape : *shapes) {
      std::string missed;
      if (fits(value, shape, missed, root)) return true;
      if (path.empty()) path = " (no shape of the union)" + missed;
    }
    return false;
  }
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
      if (schema.contains("items") && !fits(value[i], schema["items"], path, root)) return (path = "[" + std::to_string(i) + "]" + path), false;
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
        const auto values = schema.find("additionalProperties");
        if (values != schema.end() && *values == false) return (path = "." + key + " (not named)"), false;
        if (values != schema.end() && values->is_object() && !member.is_null() && !fits(member, *values, path, root))
          return (path = "." + key + path), false;
        continue;
      }
      if (!member.is_null() && !fits(member, properties[key], path, root)) return (path = "." + key + path), false;
    }
    return true;
  }
  return true;
}

// The page's record of a "vantor://roduzazed-feed" item: the item of its phase with the job's address.
Json wake_feed_item_schema() {
  using namespace orchestrator;
  return Json{{"anyOf", Json::array({records::joined_schema<run::WakeStartItem, host::JobFeedAddress>(),
                                     records::joined_schema<run::AssistantSnapshotItem, host::JobFeedAddress>(),
                                     records::joined_schema<run::ToolStartItem, host::JobFeedAddress>(),
                                     records::joined_schema<run::ToolResultItem, host::JobFeedAddress>(),
                                     records::joined_schema<run::WakeSealItem, host::JobFeedAddress>()})}};
}

// The phases of the wake feed items heard, each held to the page's record of an item.
std::set<std::string> held_wake_feed(const std::vector<Json>& heard) {
  std::set<std::string> phases;
  const Json schema = wake_feed_item_schema();
  for (const Json& event : heard) {
    std::string path;
    const Json& item = event.at("payload");
    EXPECT_TRUE(fits(item, schema, path)) << item.dump() << " at " << path;
    phases.insert(item.value("phase", ""));
  }
  return phases;
}

const commands::CommandDefinition* listed(std::string_view name) {
  for (const commands::CommandDefinition& command : commands::listed_commands()) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

// The settings a window lends Remote Control, as the page's settings write them.
Json lent_credentials() {
  return Json{{"provider", "openrouter"},
              {"openRouterApiKey", "sk-or-v1-lent"},
              {"model", "vendor/large"},
              {"modelContextLength", 128000},
              {"maxContextTokens", nullptr},
              {"customProvider", {{"endpoint", ""}, {"apiKey", ""}, {"model", ""}}},
              {"customProviders", Json::array()},
              {"sttProvider", nullptr},
              {"webSearch", false},
              {"ttsEnabled", true},
              {"ttsAutoPlay", false},
              {"ttsProvider", "openai"},
              {"ttsVoice", nullptr}};
}

// The programs the app starts (a browser or file manager, a terminal, an editor) are stand-ins first on PATH.
class PageCommandAnswers : public testing::HostTest {
 protected:
  void SetUp() override {
    folder_ = project_folder("ws");
    provider_.set_models(Json{{"data", Json::array({Json{{"id", "vendor/large"},
                                                          {"name", "Large"},
                                                          {"context_length", 128000},
                                                          {"pricing", {{"prompt", "0.000002"}, {"completion", "0.000008"}}}},
                                                     Json{{"id", "vendor/small"}}})}});
    std::ofstream(std::filesystem::path(folder_) / "notes.md") << "# Notes\n";
    std::filesystem::create_directories(std::filesystem::path(folder_) / "src");
    std::ofstream(std::filesystem::path(folder_) / "src" / "total.ts") << "export const total = 1;\n";
    // OpenRouter's key details: the label beside keys of its own, which the core passes on unread.
    openrouter_.route("GET", "/api/v1/key", [](const testing::RecordedRequest&, testing::HttpResponseWriter& out) {
      out.respond(200, R"({"data":{"label":"sk-or-v1-pag...age","limit":null,"usage":0.25,"is_free_tier":false}})",
                  "application/json");
    });
    std::filesystem::path deep = std::filesystem::path(folder_) / "lib";
    for (int level = 0; level < 80; ++level) deep /= "p" + std::to_string(level % 10);
    std::filesystem::create_directories(deep);
    std::ofstream(deep / "leaf.ts") << "export const leaf = 1;\n";
    deep_file_ = (deep / "more.ts").string();
    for (const char* name : {"xdg-open", "x-terminal-emulator", "zed"}) {
      system::write_recording_stub(bin(), name, root() / ("record-" + std::string(name)));
    }
  }
  testing::TestHostOptions host_options() const override {
    const char* path = std::getenv("PATH");
    testing::TestHostOptions options = HostTest::host_options();
    options.env["PATH"] = bin().string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
    options.env["TERMINAL"] = std::nullopt;
    options.env["QUORVEX_OPENROUTER_URL"] = openrouter_.base_url() + "/api/v1/chat/completions";
    return options;
  }
  std::filesystem::path bin() const { return root() / "bin"; }
  std::string folder_;
  testing::LocalHttpServer openrouter_;  // OpenRouter's key check
  std::string deep_file_;  // a file to add at the bottom of the folder's deepest folder ("deep")
  testing::TestBroker broker_;  // where Remote Control connects once it is enabled
  testing::LocalLlmProvider provider_;  // the model endpoint whose listing is read ("provider")
};

TEST_F(PageCommandAnswers, EachAnswersWhatItsRowNames) {
  const struct {
    const char* name;
    Json args;
    // What the folder dialog the command opens answers: the test's folder (""), another project folder by its
    // name, or null (cancelled).
    std::optional<Json> dialog = std::nullopt;
  } calls[] = {
      // A window with its folder open and a chat bound to it.
      {"vantor_desk_open_folder", Json{{"request", {{"folder", ""}}}}},
      {"vantor_get_workspace_state", Json::object()},
      {"vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-a"}, {"folder", ""}}}}},
      {"vantor_chat_lane_is_generating", Json{{"lane", {{"kind", "chat"}, {"chatId", "chat-a"}}}}},
      // Remote Control: its state, the chats it offers the phone, the window's credentials before and after
      // they are kept, and a presence sent while it is enabled ("broker" names the test's broker).
      {"gateway_get_state", Json::object()},
      {"gateway_list_projects", Json::object()},
      {"gateway_get_session_credentials", Json::object()},
      {"gateway_set_session_credentials", Json{{"credentials", lent_credentials()}}},
      {"gateway_get_session_credentials", Json{{"windowLabel", "main"}}},
      {"gateway_set_enabled",
       Json{{"enabled", true},
            {"config", {{"tunnelId", "tunnel-1"}, {"deviceName", "Desk"}, {"deviceSecret", "device-secret"},
                        {"brokerUrl", "broker"}, {"platform", "linux"}}}}},
      {"gateway_send_presence", Json{{"payload", {{"online", true}, {"projects", Json::array()}}}}},
      {"gateway_get_state", Json::object()},
      {"gateway_set_enabled", Json{{"enabled", false}}},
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
      {"vantor_roduzazed_job_wakes", Json{{"request", {{"jobId", "job-none"}}}}},
      {"vantor_workspace_brain_sqlite_exists", Json::object()},
      {"vantor_workspace_blocks_sqlite_exists", Json::object()},
      {"vantor_reset_workspace_brain_cache", Json::object()},
      // The same again once the folder's stores were opened and reset.
      {"vantor_workspace_brain_sqlite_exists", Json::object()},
      {"vantor_get_workspace_state", Json::object()},
      // Host turns: the window is ready, sets its provider and house tools, and stops a chat that runs none.
      {"vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", ""}}}}},
      {"vantor_host_turn_ready", Json{{"request", {{"ready", false}, {"workspaceRoot", ""}}}}},
      {"vantor_host_provider_set", Json{{"llm", nullptr}}},
      {"vantor_house_tool_seating_set", Json{{"request", {{"browser", false}}}}},
      {"vantor_host_chat_turn_stop", Json{{"request", {{"threadId", "chat-a"}}}}},
      {"vantor_host_chat_turn_cancel_tool", Json{{"request", {{"threadId", "chat-a"}, {"callId", "call-none"}}}}},
      {"vantor_roduzazed_coding_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", ""}}}}},
      {"vantor_roduzazed_coding_ready", Json{{"request", {{"ready", false}, {"workspaceRoot", ""}}}}},
      // A model endpoint's listing: one model with its context and prices, one with only its id.
      {"vantor_openai_compatible_models", Json{{"endpoint", "provider"}, {"apiKey", "sk-local"}}},
      // The window, its folder and the programs the system opens things with.
      {"vantor_set_window_background", Json{{"hex", "#1b1d22"}}},
      {"vantor_set_window_title", Json{{"title", "ws"}}},
      {"vantor_open_external_url", Json{{"url", "https://example.com/"}}},
      {"vantor_reveal_in_file_manager", Json{{"path", "notes.md"}}},
      {"vantor_open_path_with_system", Json{{"path", "notes.md"}}},
      {"vantor_open_path_in_terminal", Json{{"path", ""}}},
      {"vantor_reveal_desk_folder", Json::object()},
      {"vantor_reveal_chat_folder", Json{{"chatId", "chat-a"}}},
      {"vantor_native_audio_abort_recording", Json{{"sessionId", "no-such-recording"}}},
      {"vantor_clipboard_fs_paths", Json::object()},
      {"vantor_detect_preferred_editor", Json::object()},
      {"vantor_open_path_in_editor", Json{{"path", "notes.md"}, {"editorId", "zed"}}},
      {"vantor_open_path_in_editor", Json{{"path", "notes.md"}}},
      {"vantor_pick_workspace_folder", Json::object(), Json("")},
      {"vantor_pick_folder_path", Json::object(), Json("")},
      {"vantor_pick_folder_path", Json::object(), Json(nullptr)},
      // The folder's AI file policy, the phone's credentials, a peer event.
      {"vantor_set_ai_file_policy", Json{{"workspaceRootPath", ""}, {"policy", {{"hiddenPaths", Json::array({"secret.txt"})}}}}},
      {"vantor_set_ai_file_policy", Json{{"workspaceRootPath", ""}, {"policy", Json::object()}}},
      {"gateway_set_session_credentials", Json{{"credentials", nullptr}}},
      {"vantor_peer_publish_event", Json{{"event", {{"kind", "page.note"}}}}},
      // A folder attached to the chat and taken off again; a new workspace made in another folder.
      {"vantor_chat_lane_attach", Json{{"request", {{"chatId", "chat-a"}, {"folder", "other"}, {"isWritable", false}}}}},
      {"vantor_chat_lane_detach", Json{{"request", {{"chatId", "chat-a"}, {"folder", "other"}}}}},
      {"vantor_create_workspace", Json{{"name", "Fresh Start"}}, Json("parent")},
      // The recent workspaces: the test's folder remembered, one that went away, and the list read.
      {"vantor_remember_workspace", Json{{"path", ""}}},
      {"vantor_remember_workspace", Json{{"path", "gone"}}},
      {"vantor_list_recent_workspaces", Json::object()},
      // The window's chats: a binding read (and of a chat without one), a chat that adopts the folder, a side
      // chat opened, seated and unseated, the desk's new chat, its promotion, and the folder opened again.
      {"vantor_chat_lane_binding", Json{{"request", {{"chatId", "chat-a"}}}}},
      {"vantor_chat_lane_binding", Json{{"request", {{"chatId", "chat-none"}}}}},
      {"vantor_chat_lane_adopt_folder", Json{{"request", {{"chatId", "chat-b"}, {"folder", ""}}}}},
      {"vantor_chat_lane_adopt_folder", Json{{"request", {{"chatId", "chat-b"}, {"folder", ""}}}}},
      {"vantor_side_chat_open", Json::object()},
      {"vantor_chat_lane_seat_side", Json{{"request", {{"chatId", "chat-b"}}}}},
      {"vantor_chat_lane_unseat_side", Json{{"request", {{"chatId", "chat-b"}}}}},
      {"vantor_desk_new_chat", Json::object()},
      {"vantor_chat_lane_promote", Json{{"request", {{"chatId", "chat-a"}}}}},
      // The window's lanes read whole, its desk set, and split view: entered, a column added, a new chat in it,
      // the first column ("column") focused, rotated and taken away, and left again.
      {"vantor_chat_lane_snapshot", Json::object()},
      {"vantor_chat_lane_generating", Json::object()},
      {"vantor_chat_lane_set_desk", Json{{"request", {{"chatId", "chat-a"}}}}},
      {"vantor_window_layout_set", Json{{"request", {{"layout", "columns"}}}}},
      {"vantor_column_add", Json::object()},
      {"vantor_split_new_chat", Json::object()},
      {"vantor_column_focus", Json{{"request", {{"chatId", "column"}}}}},
      {"vantor_column_rotate", Json{{"request", {{"chatId", "column"}}}}},
      {"vantor_column_unseat", Json{{"request", {{"chatId", "column"}}}}},
      {"vantor_window_layout_set", Json{{"request", {{"layout", "classic"}}}}},
      {"vantor_chat_lane_snapshot", Json::object()},
      {"vantor_open_folder", Json::object(), Json("")},
      {"vantor_open_folder", Json::object(), Json(nullptr)},
      // The snippet library: a snippet stashed by the user and one the agent kept from a message, found,
      // read, changed, hidden from the agent and archived ("stashed" names the first one's id).
      {"vantor_stash_snippet", Json{{"input", {{"content", "RATE = 3"}, {"note", "the rate"}}}}},
      {"vantor_stash_snippet",
       Json{{"input", {{"content", "Use the ledger."}, {"conversationId", "chat-a"}, {"messageId", "m1"}, {"sourceRole", "assistant"}}},
            {"creator", "agent"}}},
      {"vantor_search_snippets", Json{{"query", "rate"}}},
      {"vantor_search_snippets", Json{{"query", "ledger"}, {"forAgent", true}}},
      {"vantor_read_snippet", Json{{"id", "stashed"}}},
      {"vantor_read_snippet", Json{{"id", "snippet-none"}}},
      {"vantor_update_snippet_text", Json{{"id", "stashed"}, {"content", "RATE = 4"}, {"note", "raised"}}},
      {"vantor_set_snippet_agent_visible", Json{{"id", "stashed"}, {"agentVisible", false}}},
      {"vantor_set_snippet_archived", Json{{"id", "stashed"}, {"archived", true}}},
      // The folder's files: read, a folder made, listed and taken away again, another made, moved and deleted, and
      // the changes reviewed.
      {"vantor_read_file", Json{{"path", "notes.md"}, {"workspaceRootPath", ""}}},
      {"vantor_write_file", Json{{"path", "plan.md"}, {"content", "# Plan\n"}, {"workspaceRootPath", ""}}},
      {"vantor_write_file", Json{{"path", "plan.md"}, {"content", "# Plan\nShip it.\n"}, {"workspaceRootPath", ""}}},
      {"vantor_create_folder", Json{{"path", "drafts"}, {"workspaceRootPath", ""}}},
      {"vantor_list_dir", Json{{"path", ""}, {"workspaceRootPath", ""}}},
      {"vantor_remove_empty_folder", Json{{"path", "drafts"}, {"workspaceRootPath", ""}}},
      {"vantor_remove_empty_folder", Json{{"path", "drafts"}, {"workspaceRootPath", ""}}},
      {"vantor_read_files", Json{{"paths", Json::array({"notes.md", "missing.md"})}, {"workspaceRootPath", ""}}},
      {"vantor_create_folder", Json{{"path", "old"}, {"workspaceRootPath", ""}}},
      {"vantor_move_path", Json{{"fromPath", "old"}, {"toPath", "new"}, {"workspaceRootPath", ""}}},
      {"vantor_delete_file", Json{{"path", "new"}, {"workspaceRootPath", ""}}},
      {"vantor_review_workspace_diffs", Json::object()},
      {"vantor_review_workspace_diffs", Json{{"args", {{"path", "notes.md"}}}}},
      // An MCP server's secret kept, asked after and cleared, and a server never connected let go of.
      {"vantor_mcp_setup_store_secret", Json{{"serverId", "notes-server"}, {"envKey", "NOTES_TOKEN"}, {"value", "t0ken"}}},
      {"vantor_mcp_setup_has_secret", Json{{"serverId", "notes-server"}, {"envKey", "NOTES_TOKEN"}}},
      {"vantor_mcp_setup_clear_secrets", Json{{"serverId", "notes-server"}}},
      {"vantor_mcp_setup_has_secret", Json{{"serverId", "notes-server"}, {"envKey", "NOTES_TOKEN"}}},
      {"vantor_mcp_disconnect", Json{{"serverId", "notes-server"}}},
      // The provider keys: none read, one kept, and read again.
      {"vantor_provider_keys_read", Json::object()},
      {"vantor_provider_key_store", Json{{"name", "openrouter"}, {"value", "sk-or-test"}}},
      {"vantor_provider_keys_read", Json::object()},
      // The jail's verdicts on a command, a terminal the window runs in its folder and a command-line wrapper
      // session: each given input, read and stopped ("terminal" and "cli" name their session ids). Each report
      // is a JSON document in a string.
      {"vantor_shell_jail_verdict", Json{{"command", "ls"}, {"workspaceRootPath", ""}}},
      {"vantor_shell_jail_verdict", Json{{"command", "cat /etc/shadow"}, {"workspaceRootPath", ""}}},
      {"vantor_execute_command", Json{{"command", "cat"}, {"workspaceRootPath", ""}}},
      {"vantor_send_terminal_input", Json{{"sessionId", "terminal"}, {"input", "hello\n"}}},
      {"vantor_list_terminal_sessions", Json::object()},
      {"vantor_read_terminal_session", Json{{"sessionId", "terminal"}}},
      {"vantor_stop_terminal_session", Json{{"sessionId", "terminal"}}},
      // A command that ends by itself ("short"): its completion awaited, then its last boundary.
      {"vantor_execute_command", Json{{"command", "echo done"}, {"workspaceRootPath", ""}}},
      {"vantor_await_terminal_completion", Json{{"sessionId", "short"}}},
      {"vantor_await_terminal_boundary", Json{{"sessionId", "short"}}},
      {"vantor_start_cli_wrapper", Json{{"command", "cat"}, {"cwd", ""}}},
      {"vantor_send_cli_wrapper_input", Json{{"sessionId", "cli"}, {"input", "hello\n"}}},
      {"vantor_pump_cli_wrapper", Json{{"sessionId", "cli"}}},
      {"vantor_read_cli_wrapper", Json{{"sessionId", "cli"}}},
      {"vantor_stop_cli_wrapper", Json{{"sessionId", "cli"}}},
      // The folder's chats in its brain store: one made ("created"; its turns then stored as finished turns
      // store them, a message queued behind them), listed, loaded with its feed and of a chat never made, its
      // whiteboard marked removed, rewound, a message deleted, forked ("forked", then kept as a Roduzazed job's
      // coding thread), archived and brought back, the tab map and the workspace record saved and listed, cut
      // back to nothing, a job's units archived and the chats deleted.
      {"vantor_desktop_brain_create_thread", Json{{"args", {{"folder", ""}, {"title", "Plan"}}}}},
      {"vantor_desktop_brain_load_index", Json::object()},
      {"vantor_desktop_brain_load_thread", Json{{"threadId", "created"}}},
      {"vantor_desktop_brain_load_thread", Json{{"threadId", "chat-none"}}},
      {"vantor_desktop_brain_load_feed", Json{{"threadId", "created"}}},
      {"vantor_desktop_brain_tombstone_whiteboard",
       Json{{"args", {{"threadId", "created"}, {"turnId", "t1"}, {"toolCallId", "call-wb"}}}}},
      {"vantor_desktop_brain_truncate_after",
       Json{{"args", {{"threadId", "created"}, {"messageId", "t3-user"}, {"mode", "rewind"}}}}},
      {"vantor_desktop_brain_truncate_after",
       Json{{"args", {{"threadId", "created"}, {"messageId", "t2-user"}, {"mode", "delete"}}}}},
      {"vantor_desktop_brain_create_thread", Json{{"args", {{"folder", ""}, {"forkFromThreadId", "created"}}}}},
      {"vantor_desktop_brain_archive_thread", Json{{"threadId", "created"}, {"updatedAt", "2027-01-01T00:00:00Z"}}},
      {"vantor_desktop_brain_unarchive_thread", Json{{"threadId", "created"}, {"updatedAt", "2027-01-01T00:00:01Z"}}},
      {"vantor_desktop_brain_save_thread_map", Json{{"tabThreadMap", {{"__workspace__", "created"}}}}},
      {"vantor_desktop_brain_save_workspace_meta", Json{{"project", {{"id", "p-1"}, {"name", "ws"}}}}},
      {"vantor_desktop_brain_load_index", Json::object()},
      {"vantor_desktop_brain_truncate_thread", Json{{"args", {{"threadId", "created"}, {"turns", Json::array()}}}}},
      {"vantor_desktop_brain_archive_roduzazed_units",
       Json{{"args", {{"units", Json::array({Json{{"threadId", "forked"}, {"jobId", "job-kept"}, {"threadIdB", ""}}})},
                      {"updatedAt", "2027-01-01T00:00:02Z"}}}}},
      {"vantor_desktop_brain_delete_threads", Json{{"args", {{"threadIds", Json::array({"created", "forked"})}}}}},
      // The folder's index: built, its largest files listed (the first one, and the default count), and its
      // files ranked for a question, both ways.
      {"vantor_index_workspace_blocks", Json::object()},
      {"vantor_largest_code_files", Json{{"limit", 1}}},
      {"vantor_largest_code_files", Json::object()},
      {"vantor_likely_relevant_files", Json{{"query", "notes plan"}}},
      {"vantor_ranked_files", Json{{"query", "notes"}, {"limit", 5}}},
      // One indexed file's stored record, and of a file the index does not hold.
      {"vantor_load_workspace_file_mise", Json{{"path", "src/total.ts"}}},
      {"vantor_load_workspace_file_mise", Json{{"path", "src/none.ts"}}},
      // The chat's workspace tools run by the page: a read and a query.
      {"vantor_run_tool", Json{{"name", "workspace.read_files"}, {"args", {{"paths", Json::array({"src/total.ts"})}}},
                               {"run", {{"runId", "workspace:search"}, {"threadId", "chat-a"}, {"turnId", ""}, {"itemId", nullptr}}}}},
      {"vantor_run_tool", Json{{"name", "workspace.query"},
                               {"args", {{"query", "total"}, {"queries", Json::array({"total"})}, {"max_results", 5}}},
                               {"run", {{"runId", "workspace:search"}, {"threadId", "chat-a"}, {"turnId", ""}, {"itemId", nullptr}}}}},
      // A model call of the page made by the core, and an OpenRouter key checked.
      {"vantor_llm_side_call",
       Json{{"request", {{"llm", {{"provider", "openai_compatible"}, {"endpoint", "provider"}, {"model", "vendor/small"}, {"apiKey", "sk-local"}}},
                         {"messages", Json::array({Json{{"role", "user"}, {"content", "Sharpen it."}}})},
                         {"maxTokens", 50}}}}},
      {"vantor_openrouter_key_check", Json{{"key", "sk-or-v1-page"}}},
      // The folder's blocks asked for by id and by path, and a debug file written in its brain cache.
      {"vantor_fetch_workspace_blocks_by_ids", Json{{"ids", Json::array({"notes.md:1"})}}},
      {"vantor_fetch_workspace_blocks_by_paths", Json{{"paths", Json::array({"notes.md"})}}},
      {"vantor_write_workspace_brain_debug_file", Json{{"path", "debug/turn.json"}, {"content", "{}"}}},
      // The trees of the window's folder, of a folder named, and of the chat's bound folders, with a folder as
      // deep as a large repository's in them; and again once a file was added deep down.
      {"vantor_build_file_tree", Json::object()},
      {"vantor_build_file_tree", Json{{"folder", "folder"}}},
      {"vantor_lane_file_tree", Json{{"threadId", "chat-a"}}},
      {"vantor_write_file", Json{{"path", "deep"}, {"content", "export const deep = 1;\n"}, {"workspaceRootPath", ""}}},
      {"vantor_build_file_tree", Json::object()},
      {"vantor_lane_file_tree", Json{{"threadId", "chat-a"}}},
      // The map of the chat's folder minted for a question, and without one.
      {"vantor_mint_lane_workspace_map", Json{{"threadId", "chat-a"}, {"salienceQuery", "notes"}}},
      {"vantor_mint_lane_workspace_map", Json{{"threadId", "chat-a"}}},
      // A text found in the folder's files, and one found nowhere.
      {"vantor_find_in_files", Json{{"query", "Notes"}, {"maxResults", 10}}},
      {"vantor_find_in_files", Json{{"query", "no such words here"}}},
      // The folder's mutation ledger: none yet, a change the window made (with a made folder, its mode and block)
      // and one the agent made in a turn recorded, the latest read over the folder and of one file, the changes
      // listed, the latest rolled back, and read again ("folder" names the test's folder).
      {"vantor_get_latest_workspace_mutation", Json{{"folder", "folder"}}},
      {"vantor_record_workspace_mutation",
       Json{{"folder", "folder"},
            {"args", {{"mutation", {{"id", "m-window"}, {"toolName", "workspace_ui"},
                                    {"files", Json::array({Json{{"path", "drafts/plan.md"}, {"operation", "add"},
                                                                {"beforeContent", ""}, {"afterContent", "# Plan\n"},
                                                                {"createdFolders", Json::array({"drafts"})},
                                                                {"mode", "replace"}, {"blockId", "b-1"}}})}}}}}}},
      {"vantor_record_workspace_mutation",
       Json{{"folder", "folder"},
            {"args", {{"mutation", {{"id", "m-agent"}, {"threadId", "chat-a"}, {"turnId", "turn-1"}, {"toolCallId", "call-1"},
                                    {"toolName", "workspace_edit_file"}, {"summary", {{"files", 1}}},
                                    {"files", Json::array({Json{{"path", "notes.md"}, {"operation", "modify"},
                                                                {"beforeContent", "# Notes\n"}, {"afterContent", "# Notes\nMore.\n"}}})}}}}}}},
      {"vantor_get_latest_workspace_mutation", Json{{"folder", "folder"}}},
      {"vantor_get_latest_workspace_mutation", Json{{"folder", "folder"}, {"path", "drafts/plan.md"}}},
      {"vantor_list_workspace_mutations", Json{{"folder", "folder"}}},
      {"vantor_mark_workspace_mutation_rolled_back",
       Json{{"folder", "folder"}, {"args", {{"mutationId", "m-agent"}, {"rollbackMutationId", "m-undo"}}}}},
      {"vantor_list_workspace_mutations", Json{{"folder", "folder"}, {"since", "2000-01-01T00:00:00Z"}}},
      // The Roduzazed's job controls, of a job that never ran.
      {"vantor_roduzazed_pause_job", Json{{"request", {{"jobId", "job-none"}}}}},
      {"vantor_roduzazed_cancel_job", Json{{"request", {{"jobId", "job-none"}}}}},
  };
  std::set<std::string> called;
  std::string stashed;  // the id of the first snippet stashed
  std::map<std::string, std::string> sessions;  // the session ids the calls name, by the name they give them
  std::string column;  // the first column of the last view answered in split view
  std::map<std::string, std::string> threads;  // the brain threads the calls made, by the name they give them
  std::vector<Json> trees;  // the folder trees answered, in order
  for (const auto& call : calls) {
    SCOPED_TRACE(call.name);
    Json args = call.args;
    // The folder is this test's own where the call names one ("", or another project folder by its name), and
    // a file is named by its path in it.
    if (args.contains("request") && args["request"].contains("folder")) {
      const std::string named = args["request"]["folder"].get<std::string>();
      args["request"]["folder"] = named.empty() ? folder_ : project_folder(named);
    }
    if (args.contains("request") && args["request"].contains("projectFolder")) args["request"]["projectFolder"] = folder_;
    if (args.contains("args") && args["args"].contains("folder")) args["args"]["folder"] = folder_;
    if (args.value("folder", "") == "folder") args["folder"] = folder_;
    if (args.contains("request") && args["request"].contains("workspaceRoot")) args["request"]["workspaceRoot"] = folder_;
    if (args.contains("workspaceRootPath")) args["workspaceRootPath"] = folder_;
    // The ledger and the brain cache name a file by its path in their folder.
    if (args.value("path", "") == "deep") {
      args["path"] = deep_file_;
    } else if (args.contains("path") && std::string_view(call.name) != "vantor_get_latest_workspace_mutation" &&
               std::string_view(call.name) != "vantor_write_workspace_brain_debug_file" &&
               std::string_view(call.name) != "vantor_load_workspace_file_mise") {
      args["path"] = (std::filesystem::path(folder_) / args["path"].get<std::string>()).string();
    }
    if (call.dialog) {
      const std::string named = call.dialog->is_string() ? call.dialog->get<std::string>() : std::string();
      host().queue_dialog_answer(call.dialog->is_null()
                                     ? std::nullopt
                                     : std::optional<std::filesystem::path>(named.empty() ? folder_ : project_folder(named)));
    }
    if (args.contains("id") && args["id"] == "stashed") args["id"] = stashed;
    if (args.contains("cwd")) args["cwd"] = folder_;
    if (args.contains("request") && args["request"].value("chatId", "") == "column") args["request"]["chatId"] = column;
    if (args.contains("config") && args["config"].is_object()) args["config"]["brokerUrl"] = broker_.cli_url();
    if (args.value("endpoint", "") == "provider") args["endpoint"] = provider_.chat_url();
    if (std::string_view(call.name) == "vantor_llm_side_call") {
      args["request"]["llm"]["endpoint"] = provider_.base_url();
      provider_.enqueue(testing::ReplyScript()
                            .reasoning("Short is better.")
                            .text("A sharper outcome.")
                            .finish("stop")
                            .usage({{"prompt_tokens", 12}, {"completion_tokens", 4}, {"total_tokens", 16}})
                            .done());
    }
    name_threads(args, threads);
    if (args.contains("sessionId") && sessions.contains(args["sessionId"].get<std::string>())) {
      args["sessionId"] = sessions[args["sessionId"].get<std::string>()];
    }
    const commands::CommandDefinition* command = listed(call.name);
    ASSERT_NE(command, nullptr) << call.name;
    ASSERT_NE(command->answer.schema, nullptr) << call.name << " names no answer";
    called.insert(call.name);
    // The folder "gone" is there when it is remembered and goes away after.
    const bool gone = std::string_view(call.name) == "vantor_remember_workspace" && call.args["path"] == "gone";
    if (gone) std::filesystem::create_directories(args["path"].get<std::string>());
    const Json answer = answer_value(host().call(call.name, args));
    if (gone) std::filesystem::remove_all(args["path"].get<std::string>());
    if (std::string_view(call.name) == "vantor_build_file_tree") trees.push_back(answer);
    if (stashed.empty() && std::string_view(call.name) == "vantor_stash_snippet") stashed = answer.value("id", "");
    if (std::string_view(call.name) == "vantor_start_cli_wrapper" && answer.is_string()) sessions["cli"] = answer.get<std::string>();
    if (std::string_view(call.name) == "vantor_execute_command") {
      sessions[call.args["command"] == "cat" ? "terminal" : "short"] = answer.value("sessionId", "");
    }
    if (answer.is_object() && answer.contains("columns") && !answer["columns"].empty()) column = answer["columns"][0];
    if (std::string_view(call.name) == "vantor_desktop_brain_create_thread" && answer.contains("id")) {
      const std::string id = answer["id"].get<std::string>();
      if (threads.empty()) {
        threads["created"] = id;
        auto store = paths::workspace_history_db_path_for_root(host().app_paths(), folder_);
        ASSERT_TRUE(store.ok()) << store.error();
        for (const char* turn : {"t1", "t2", "t3"}) {
          ASSERT_TRUE(brain::upsert_brain_turn(*testing::open_history_store(*store), id, stored_turn(turn)).ok());
        }
        answer_value(host().call("vantor_desktop_brain_update_thread_meta",
                                 Json{{"args", {{"thread", {{"id", id}, {"metadata", {{"queuedSends", Json::array({Json{{"key", "q-1"}, {"text", "Next"}}})}}}}}}}}));
      } else {
        threads["forked"] = id;
        answer_value(host().call("vantor_desktop_brain_update_thread_meta",
                                 Json{{"args", {{"thread", {{"id", id}, {"metadata", {{"roduzazedJobId", "job-kept"}, {"roduzazedRun", {{"id", "job-kept"}, {"status", "paused"}}}}}}}}}}));
      }
    }
    if (std::string_view(call.name) == "vantor_load_workspace_file_mise") {
      EXPECT_EQ(answer.is_null(), call.args["path"] == "src/none.ts") << answer.dump();
    }
    if (std::string_view(call.name) == "gateway_get_session_credentials" && call.args.contains("windowLabel")) {
      EXPECT_EQ(answer, lent_credentials());  // as the window lent them
    }
    if (answer.is_null() && command->answer.or_null) continue;
    std::string path;
    EXPECT_TRUE(fits(answer, command->answer.schema(), path))
        << call.name << " answered " << answer.dump() << " against " << command->answer.schema().dump() << " at " << path;
  }
  // The trees hold the deep folder to its bottom, and the last one the file added there.
  ASSERT_EQ(trees.size(), 3u);
  const std::string added = "/more.ts\"";
  EXPECT_EQ(trees[0].dump().find(added), std::string::npos);
  EXPECT_NE(trees[0].dump().find("/p9/leaf.ts\""), std::string::npos);
  EXPECT_NE(trees[2].dump().find(added), std::string::npos);
  // The lane events the walk had the core send, each of the shape of the page's record of it.
  const std::pair<const char*, Json> lane_events[] = {
      {lanes::kWindowViewChangedEvent, records::json_schema(describe(records::Tag<lanes::WindowViewChange>{}))},
      {lanes::kDeskChangedEvent, records::json_schema(describe(records::Tag<lanes::DeskChatChange>{}))},
      {lanes::kOpenLanesChangedEvent, records::json_schema(describe(records::Tag<lanes::OpenLanesChange>{}))},
      {lanes::kBindingChangedEvent, records::json_schema(describe(records::Tag<lanes::BindingChange>{}))},
      {desk::kSideChatOpenedEvent, records::json_schema(describe(records::Tag<desk::SideChatOpenedEvent>{}))},
  };
  for (const auto& [name, schema] : lane_events) {
    std::size_t heard = 0;
    for (const Json& line : host().events()) {
      if (line.value("event", "") != name) continue;
      ++heard;
      std::string path;
      EXPECT_TRUE(fits(line["payload"], schema, path)) << name << " " << line["payload"].dump() << " at " << path;
    }
    EXPECT_GT(heard, 0u) << name;
  }
  // Every row that names its answer is held to it here, or by a job or a chat's turns that run below.
  const std::set<std::string> held_by_a_job = {"vantor_roduzazed_start", "vantor_roduzazed_resume_job",
                                               "vantor_host_turn_reply", "vantor_roduzazed_coding_reply",
                                               "vantor_roduzazed_lite_start", "vantor_roduzazed_lite_set_briefing",
                                               "vantor_roduzazed_lite_interject",
                                               "vantor_desktop_brain_update_thread_meta",
                                               "vantor_mcp_server_tools", "vantor_mcp_setup_run",
                                               "vantor_mcp_setup_start", "vantor_mcp_setup_job_snapshot",
                                               "vantor_host_chat_turn_start", "vantor_native_audio_start_recording",
                                               "vantor_native_audio_stop_recording",
                                               // Refused whatever they are asked: held below to their refusals.
                                               "vantor_native_audio_claim_chunk", "vantor_open_microphone_settings"};
  for (const commands::CommandDefinition& command : commands::listed_commands()) {
    if (command.answer.schema != nullptr && !held_by_a_job.contains(std::string(command.name))) {
      EXPECT_TRUE(called.contains(std::string(command.name))) << command.name << " is not called";
    }
  }
}

// The Roduzazed table as the page hears it, with a job in it: the snapshot command's answer and every
// "vantor://roduzazed-changed" payload of a job that ran to its end have the shape the page's record of the
// table names, while the job is listed and once it has left; and so have the job's wakes.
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
  // Every wake filed, as the page's record of a wake.
  const std::vector<Json> filed = events_named("vantor://roduzazed-wake");
  EXPECT_FALSE(filed.empty());
  for (const Json& event : filed) {
    path.clear();
    EXPECT_TRUE(fits(event.at("payload"), records::json_schema(describe(records::Tag<orchestrator::table::WakeRecord>{})), path))
        << event.at("payload").dump() << " at " << path;
  }
  // The wakes of the job that ran, each with what the model was asked and what came of it.
  const commands::CommandDefinition* wakes_command = listed("vantor_roduzazed_job_wakes");
  ASSERT_NE(wakes_command, nullptr);
  ASSERT_NE(wakes_command->answer.schema, nullptr);
  const Json wakes = answer_value(host().call("vantor_roduzazed_job_wakes", Json{{"request", {{"jobId", job.id}}}}));
  ASSERT_TRUE(wakes.contains("wakes") && !wakes["wakes"].empty()) << wakes.dump();
  path.clear();
  EXPECT_TRUE(fits(wakes, wakes_command->answer.schema(), path)) << wakes.dump() << " at " << path;
  // The live view of each wake in the job's window, as the page's record of a feed item.
  const std::set<std::string> phases = held_wake_feed(events_named("vantor://roduzazed-feed"));
  EXPECT_TRUE(phases.contains("wake_start") && phases.contains("wake_seal")) << phases.size();
}

// A job paused and resumed as the window does it, that then runs to its end: the start and resume answers have
// the shape their rows name, and every "vantor://roduzazed-paused" and "vantor://roduzazed-finished" payload
// the shape of the page's record of a job's report.
TEST_F(PageRoduzazedTable, TheStartResumeAndReportsOfAPausedJobHaveTheirShapes) {
  const auto wakes = std::make_shared<std::atomic<int>>(0);
  scripts_.choose(testing::CallRole::driver, [wakes](const testing::ProviderRequest&) {
    return ++*wakes < 3 ? testing::hand_off_reply({"src/app.ts"}, {}, "Add a comment line.")
                        : testing::delivered_reply("The comments are in.");
  });
  scripts_.choose(testing::CallRole::coding, [](const testing::ProviderRequest&) {
    return testing::ReplyScript().text("Adding it.").pause(std::chrono::milliseconds(30)).text(" Done.").finish("stop").done();
  });
  const commands::CommandDefinition* start = listed("vantor_roduzazed_start");
  const commands::CommandDefinition* resume_row = listed("vantor_roduzazed_resume_job");
  ASSERT_TRUE(start != nullptr && resume_row != nullptr);
  ASSERT_TRUE(start->answer.schema != nullptr && resume_row->answer.schema != nullptr);

  const testing::StartedJob job = start_job("Add comment lines.");
  ASSERT_FALSE(job.id.empty());
  std::string path;
  EXPECT_TRUE(fits(job.answer, start->answer.schema(), path)) << job.answer.dump() << " at " << path;
  ASSERT_EQ(answer_value(pause(job.id)), 1);
  const Json resumed = answer_value(resume(job.id));
  EXPECT_EQ(resumed.value("jobId", ""), job.id);
  path.clear();
  EXPECT_TRUE(fits(resumed, resume_row->answer.schema(), path)) << resumed.dump() << " at " << path;
  EXPECT_EQ(wait_finished(job.id)["status"], "done");

  // The pause stopped the job's live turns: each kill is the page's record of a kill of jobs.
  const std::vector<Json> kills = events_named("vantor://host-turn-kill");
  EXPECT_FALSE(kills.empty());
  for (const Json& event : kills) {
    path.clear();
    EXPECT_TRUE(fits(event.at("payload"), records::json_schema(describe(records::Tag<tools::JobsKill>{})), path))
        << event.at("payload").dump() << " at " << path;
  }

  const Json report = records::json_schema(describe(records::Tag<orchestrator::table::OrchestratorJobReport>{}));
  for (const char* name : {"vantor://roduzazed-paused", "vantor://roduzazed-finished"}) {
    const std::vector<Json> heard = events_named(name);
    EXPECT_FALSE(heard.empty()) << name;
    for (const Json& event : heard) {
      path.clear();
      EXPECT_TRUE(fits(event.at("payload"), report, path)) << name << " " << event.at("payload").dump() << " at " << path;
    }
  }
  // The wakes before the pause and after the resume, each item as the page's record of it.
  const std::set<std::string> phases = held_wake_feed(events_named("vantor://roduzazed-feed"));
  EXPECT_TRUE(phases.contains("wake_start") && phases.contains("wake_seal")) << phases.size();
}

// Two jobs cancelled while their coding turns run, one by its id and one with all jobs, with a restart of the
// host between: each cancel's kill names the job and its target, cancelled, with the thread and run owner the
// job's report names, as the page's record of a kill of jobs.
TEST_F(PageRoduzazedTable, TheKillOfEachCancelledJobNamesItsTarget) {
  scripts_.choose(testing::CallRole::driver, [](const testing::ProviderRequest&) {
    return testing::hand_off_reply({"src/app.ts"}, {}, "Add a comment line.");
  });
  scripts_.choose(testing::CallRole::coding, [](const testing::ProviderRequest&) {
    return testing::ReplyScript().text("Adding it.").pause(std::chrono::seconds(30)).text(" Done.").finish("stop").done();
  });
  const Json schema = records::json_schema(describe(records::Tag<tools::JobsKill>{}));
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "all jobs" : "one job");
    if (all) restart_host(false);
    const testing::StartedJob job = start_job("Add comment lines.");
    ASSERT_FALSE(job.id.empty());
    ASSERT_TRUE(next_event("vantor://roduzazed-feed", [&](const Json& payload) {
      return payload.value("jobId", "") == job.id && payload.value("phase", "") == "wake_start";
    }));
    EXPECT_EQ(answer_value(all ? cancel_all() : cancel(job.id)), 1);
    const Json finished = wait_finished(job.id);
    ASSERT_EQ(finished.value("status", ""), "cancelled") << finished.dump();
    std::vector<Json> kills;
    for (const Json& event : events_named("vantor://host-turn-kill")) {
      const Json& payload = event.at("payload");
      if (payload.value("jobIds", Json::array()) == Json::array({job.id})) kills.push_back(payload);
    }
    ASSERT_EQ(kills.size(), 1u);
    std::string path;
    EXPECT_TRUE(fits(kills[0], schema, path)) << kills[0].dump() << " at " << path;
    ASSERT_EQ(kills[0]["targets"].size(), 1u) << kills[0].dump();
    const Json& target = kills[0]["targets"][0];
    EXPECT_EQ(target.value("jobId", ""), job.id);
    EXPECT_EQ(target.value("reason", ""), "cancel");
    EXPECT_EQ(target["threadId"], finished["threadId"]) << kills[0].dump() << " " << finished.dump();
    EXPECT_TRUE(target["threadId"].is_string()) << kills[0].dump();
    EXPECT_FALSE(target.value("runOwner", "").empty()) << kills[0].dump();
  }
}

// The commands a chat's turns have the window call, over two turns with a restart of the host between: the
// window's replies to the turns' asks (the edit approval answered by either reply command) and the chat's thread
// patched once its turns are stored, and a thread no row has, each answering what its row names.
class PageTurnAnswers : public testing::HostTurnTest {
 protected:
  void held(const char* name, const Json& answer) {
    const commands::CommandDefinition* command = listed(name);
    ASSERT_NE(command, nullptr) << name;
    ASSERT_NE(command->answer.schema, nullptr) << name << " names no answer";
    std::string path;
    EXPECT_TRUE(fits(answer, command->answer.schema(), path))
        << name << " answered " << answer.dump() << " against " << command->answer.schema().dump() << " at " << path;
  }
};

TEST_F(PageTurnAnswers, TheRepliesAndThreadPatchesOfTwoTurnsAnswerWhatTheirRowsName) {
  write_project_file("src/app.ts", "export const total = 1;\n");
  const struct {
    const char* reply;
    const char* from;
    const char* to;
  } turns[] = {{"vantor_host_turn_reply", "total = 1", "total = 2"},
               {"vantor_roduzazed_coding_reply", "total = 2", "total = 3"}};
  for (const auto& turn : turns) {
    SCOPED_TRACE(turn.reply);
    testing::answer_value(
        host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-p"}, {"folder", folder_}}}}));
    testing::answer_value(
        host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
    provider_.enqueue(testing::tool_calls_reply({{"call_read", "workspace_read_files", {{"paths", {"src/app.ts"}}}}}));
    provider_.enqueue(testing::tool_calls_reply(
        {{"call_edit", "files_make_edits",
          Json{{"edits", Json::array({Json{{"path", "src/app.ts"}, {"exact_text_to_replace", turn.from},
                                            {"replacement_text", turn.to}}})}}}}));
    provider_.enqueue(testing::text_reply("Changed."));
    held("vantor_host_chat_turn_start", start("chat-p", std::string("Make it ") + turn.to + "."));
    std::size_t replied = 0;
    const testing::TurnEvents events = until_seal([&](const Json& request) -> std::optional<Json> {
      if (request.value("action", std::string()) != "host_turn_file_edit_approval") return std::nullopt;
      ++replied;
      const Json answer = testing::answer_value(host().call(
          turn.reply, Json{{"request", {{"requestId", request.value("requestId", std::string())},
                                        {"payload", {{"ok", true}, {"approved", true}}}}}}));
      held(turn.reply, answer);
      return std::nullopt;  // answered above
    });
    EXPECT_EQ(replied, 1u);
    EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
    EXPECT_EQ(read_project_file("src/app.ts"), std::string("export const ") + turn.to + ";\n");

    // The chat's thread patched: its stored form, which its record alone describes.
    const Json patched = testing::answer_value(host().call(
        "vantor_desktop_brain_update_thread_meta", Json{{"args", {{"thread", {{"id", "chat-p"}, {"title", turn.to}}}}}}));
    held("vantor_desktop_brain_update_thread_meta", patched);
    EXPECT_EQ(patched.value("title", ""), turn.to);
    std::string path;
    EXPECT_TRUE(fits(patched, records::json_schema(describe(records::Tag<brain::StoredThreadView>{})), path))
        << patched.dump() << " at " << path;
    // A chat of the folder whose thread is not stored: the patch comes back as it was sent.
    testing::answer_value(
        host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-unstored"}, {"folder", folder_}}}}));
    const Json patch{{"id", "chat-unstored"}, {"title", "Nowhere"}, {"metadata", {{"queuedSends", Json::array()}}}};
    const Json copied =
        testing::answer_value(host().call("vantor_desktop_brain_update_thread_meta", Json{{"args", {{"thread", patch}}}}));
    held("vantor_desktop_brain_update_thread_meta", copied);
    EXPECT_EQ(copied, patch);
    start_host_again();
  }
}

// A Lite takeover as the window drives it: its start, the briefing it is given and the user's interjection while
// its coding turn runs, each answering what its row names, and the job runs to its end.
class PageLiteAnswers : public testing::RoduzazedLiteTest {};

TEST_F(PageLiteAnswers, TheStartBriefingAndInterjectionAnswerWhatTheirRowsName) {
  const auto held = [](const char* name, const std::optional<Json>& call) -> Json {
    const Json answer = answer_value(call);
    const commands::CommandDefinition* command = listed(name);
    if (command == nullptr || command->answer.schema == nullptr) {
      ADD_FAILURE() << name << " names no answer";
      return answer;
    }
    std::string path;
    EXPECT_TRUE(fits(answer, command->answer.schema(), path))
        << name << " answered " << answer.dump() << " against " << command->answer.schema().dump() << " at " << path;
    return answer;
  };
  std::atomic<int> coding_turns{0};
  const auto receipt = write_receipt_then("Done.");
  lite_.queue(testing::LiteRole::proxy, testing::text_reply("Build the landing page."));
  lite_.choose(testing::LiteRole::coding, [&](const testing::ProviderRequest& request) {
    if (++coding_turns == 1) return testing::ReplyScript().text("Working on the page").stall();
    return receipt(request);
  });
  lite_.queue(testing::LiteRole::interject, testing::interject_reply("Blue it is.", "They want blue."));

  const Json started = held("vantor_roduzazed_lite_start", call_lite_start(lite_start_request("Make a landing page.")));
  const std::string job = started.value("jobId", "");
  ASSERT_FALSE(job.empty()) << started.dump();
  ASSERT_TRUE(lite_.wait_for(testing::LiteRole::coding, 1));
  held("vantor_roduzazed_lite_set_briefing",
       host().call("vantor_roduzazed_lite_set_briefing", Json{{"request", {{"jobId", job}, {"briefing", "Make it blue."}}}}));
  held("vantor_roduzazed_lite_interject", interject(job, "Use blue, not grey.", true));
  EXPECT_EQ(wait_lite_finished(job)["status"], "done");
  // The interjection filed and answered, and the job's end, in the shape of the page's records of them.
  const std::vector<std::pair<const char*, Json>> lite_events = {
      {orchestrator::lite::kLiteInterjectEvent,
       records::json_schema(describe(records::Tag<orchestrator::lite::LiteInterjectEvent>{}))},
      {orchestrator::table::kOrchestratorLiteFinishedEvent,
       records::json_schema(describe(records::Tag<orchestrator::table::LiteFinishedReport>{}))},
  };
  std::set<std::string> phases;
  for (const auto& [name, schema] : lite_events) {
    const std::vector<Json> heard = events_named(name);
    EXPECT_FALSE(heard.empty()) << name;
    for (const Json& event : heard) {
      std::string path;
      EXPECT_TRUE(fits(event.at("payload"), schema, path)) << name << " " << event.at("payload").dump() << " at " << path;
      phases.insert(event.at("payload").value("phase", ""));
    }
  }
  EXPECT_TRUE(phases.contains("user") && phases.contains("reply"));
}

// The window's MCP doors as the extensions sheet drives them: a server's tools listed, a setup job run to its
// end, one started in the background and read once it settled, each answering what its row names.
class PageMcpAnswers : public testing::McpServersHostTest<testing::HostTest> {
 protected:
  testing::TestHostOptions host_options() const override {
    auto options = McpServersHostTest::host_options();
    options.env["QUORVEX_MCP_BUILDER"] = testing::mcp_fixture("fake_builder.mjs").string();
    return options;
  }
  Json held(const char* name, const Json& args) {
    SCOPED_TRACE(name);
    const Json answer = answer_value(host().call(name, args));
    const commands::CommandDefinition* command = listed(name);
    if (command == nullptr || command->answer.schema == nullptr) {
      ADD_FAILURE() << name << " names no answer";
      return answer;
    }
    std::string path;
    EXPECT_TRUE(fits(answer, command->answer.schema(), path))
        << name << " answered " << answer.dump() << " against " << command->answer.schema().dump() << " at " << path;
    return answer;
  }
};

TEST_F(PageMcpAnswers, TheToolsAndSetupJobsAnswerWhatTheirRowsName) {
  const Json tools = held("vantor_mcp_server_tools", Json{{"server", fixture_server("fixture", "basic")}});
  EXPECT_FALSE(tools.value("tools", Json::array()).empty()) << tools.dump();
  // The live session is reused the second time.
  held("vantor_mcp_server_tools", Json{{"server", fixture_server("fixture", "basic")}});
  const Json input{{"name", "Weather"}, {"description", "A weather API"}, {"llmApiKey", "sk-page"},
                   {"llmModel", "openai/gpt-test"}};
  EXPECT_EQ(held("vantor_mcp_setup_run", Json{{"input", input}})["phase"], "ready");
  for (const Json& given : {input, Json{{"docsUrl", "https://x.test"}}}) {
    const Json started = held("vantor_mcp_setup_start", Json{{"input", given}});
    const auto settled = host().next_event("vantor://mcp-setup-job-settled");
    ASSERT_TRUE(settled.has_value());
    EXPECT_EQ(held("vantor_mcp_setup_job_snapshot", Json{{"jobDir", started["jobDir"]}})["phase"],
              (*settled)["payload"]["phase"]);
  }
  answer_value(host().call("vantor_mcp_disconnect", Json{{"serverId", "fixture"}}));
}

// Whether the answer fits the row's schema, as held() above tells it.
void expect_fits_row(const char* name, const Json& answer) {
  const commands::CommandDefinition* command = listed(name);
  ASSERT_NE(command, nullptr) << name;
  ASSERT_NE(command->answer.schema, nullptr) << name << " names no answer";
  std::string path;
  EXPECT_TRUE(fits(answer, command->answer.schema(), path))
      << name << " answered " << answer.dump() << " against " << command->answer.schema().dump() << " at " << path;
}

// The composer's microphone: two recordings one after the other, each start and stop answering what its row
// names; the chunk claim and the microphone settings are refused.
class PageAudioAnswers : public testing::HostTest {
 protected:
  testing::TestHostOptions host_options() const override {
    testing::TestHostOptions options = HostTest::host_options();
    options.env["ALSA_CONFIG_PATH"] = microphone_.alsa_config_path();
    options.env["QUORVEX_AUDIO_TIME_SCALE"] = "0.03";
    options.env["QUORVEX_OPENROUTER_URL"] = endpoint_.chat_completions_url();
    options.wait = std::chrono::seconds(60);
    return options;
  }
  testing::TranscriptionServer endpoint_;
  testing::FileMicrophone microphone_;
};

TEST_F(PageAudioAnswers, TheStartAndStopOfTwoRecordingsAnswerWhatTheirRowsName) {
  for (const char* words : {"one two three", "four five six"}) {
    SCOPED_TRACE(words);
    const Json started =
        answer_value(host().call("vantor_native_audio_start_recording", Json{{"apiKey", "sk-page"}, {"model", "whisper-1"}}));
    expect_fits_row("vantor_native_audio_start_recording", started);
    microphone_.feed(testing::spoken_samples_at(words, 0.5));
    ASSERT_TRUE(microphone_.wait_until_played());
    const Json stopped = answer_value(
        host().call("vantor_native_audio_stop_recording", Json{{"sessionId", started.value("sessionId", "")}}));
    expect_fits_row("vantor_native_audio_stop_recording", stopped);
    EXPECT_EQ(stopped.value("sessionId", ""), started.value("sessionId", ""));
  }
  EXPECT_FALSE(testing::answer_error(host().call("vantor_native_audio_claim_chunk", Json{{"sessionId", "s"}, {"sequence", 1}}))
                   .empty());
  EXPECT_FALSE(testing::answer_error(host().call("vantor_open_microphone_settings", Json::object())).empty());
}

// A chat message "@designer <brief>" starts a designer job on the chat instead of a turn: its start answers the
// designer's shape of the row's union, and an ordinary message after it the started turn's.
class PageDesignerAnswers : public testing::RoduzazedJobTest {
 protected:
  void SetUp() override {
    scripts_.side([](const testing::ProviderRequest& request) {
      const bool designer = request.body.contains("tools") && request.body["tools"].dump().find("mark_design_signed_off") != std::string::npos;
      if (!designer) return testing::side_reply(request, Json::object());
      return testing::tool_reply("call_sign_off", "mark_design_signed_off", Json{{"summary", "One calm page."}});
    });
  }
  Json start(const std::string& chat, const std::string& text) {
    const Json llm{{"provider", "openai_compatible"}, {"model", testing::kDriverModel}, {"apiKey", testing::kJobKey},
                   {"endpoint", provider_.base_url()}};
    return answer_value(host().call("vantor_host_chat_turn_start",
                                    Json{{"request", {{"threadId", chat}, {"text", text}, {"workspaceRoot", folder_}, {"llm", llm}}}}));
  }
};

TEST_F(PageDesignerAnswers, ADesignerStartAndATurnStartAnswerTheShapesOfTheRow) {
  // The Designer signs off at its first wake: no Coder turn runs.
  const Json designer = start("chat-designer", "@designer A calm pricing page.");
  expect_fits_row("vantor_host_chat_turn_start", designer);
  const std::string job = designer.value("turnReceipt", Json::object()).value("designerJobId", "");
  ASSERT_FALSE(job.empty()) << designer.dump();
  ASSERT_TRUE(next_event("vantor://designer-finished", [&](const Json& payload) { return payload.value("jobId", "") == job; }));

  scripts_.coding(testing::text_reply("Plain."));
  const Json turn = start("chat-plain", "Say something plain.");
  expect_fits_row("vantor_host_chat_turn_start", turn);
  EXPECT_FALSE(turn.value("turnReceipt", Json::object()).contains("designerJobId")) << turn.dump();
  ASSERT_TRUE(scripts_.wait_for(testing::CallRole::coding, 1));
}

}  // namespace
}  // namespace quorvex::app
