#include "agent/turn/turn_world_mint.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "llm/provider_settings.h"
#include "paths/brain_paths.h"
#include "paths/file_text.h"
#include "records/description.h"
#include "records/loose_readers.h"
#include "support/text.h"
#include "agent/turn/host_llm_settings.h"
#include "agent/turn/prompt/conversation_items.h"
#include "agent/turn/prompt/turn_opening.h"
#include "agent/turn/prompt/stored_thread_source.h"
#include "agent/turn/world/tool_preferences.h"
#include "workspace/ai_file_policy.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::turn {
namespace {

namespace fs = std::filesystem;
using records::stored::McpServerOrigin;
using records::stored::McpServerPayload;

constexpr const char* kUserMemoriesPath = "/.WorkspaceBrain/memories/user_memories.md";
constexpr const char* kUserPatternsPath = "/.WorkspaceBrain/memories/user_patterns.md";

struct InstructionFile {
  const char* name;   // compared ignoring ASCII case
  const char* shown;  // the block's heading
};
constexpr InstructionFile kInstructionFiles[] = {{"agents.md", "AGENTS.md"}, {"claude.md", "CLAUDE.md"}};

std::string trimmed_or_blank(const std::optional<std::string>& text) { return text ? trimmed(*text) : ""; }

// The last component of the folder, trailing slashes ignored; "" for the root.
std::string folder_label(const std::string& root) {
  std::string path = root;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return to_valid_utf8(fs::path(path).filename().string());
}

// The first regular file of the folder itself (links are not followed) whose name is `name`
// ignoring ASCII case, by name in byte order.
std::optional<fs::path> find_instruction_file(const fs::path& folder, std::string_view name) {
  std::vector<fs::path> matches;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (ascii_lower(it->path().filename().string()) != name) continue;
    std::error_code kind_error;
    if (it->symlink_status(kind_error).type() == fs::file_type::regular) matches.push_back(it->path());
  }
  if (matches.empty()) return std::nullopt;
  return *std::min_element(matches.begin(), matches.end());
}

// The instruction-file blocks, and after them, when the AI file policy could not be read, why (a plain
// sentence the model can pass on to the user).
std::string instruction_appendix(const TurnWorldSources& sources, const std::string& root, OpeningReads* reads) {
  if (reads != nullptr) {
    reads->looked_at.push_back(fs::path(root));
    if (auto data = paths::workspace_brain_data_dir(sources.paths, fs::path(root)); data.ok()) {
      reads->looked_at.push_back(*data / workspace::kAiFilePolicyFileName);
    } else {
      reads->complete = false;
    }
  }
  const auto policy = workspace::load_ai_file_policy(sources.paths, fs::path(root), sources.policies);
  std::vector<std::string> blocks;
  for (const auto& file : kInstructionFiles) {
    if (workspace::is_name_hidden_by_policy(file.name, policy)) continue;
    auto found = find_instruction_file(fs::path(root), file.name);
    if (!found) continue;
    if (reads != nullptr) reads->looked_at.push_back(*found);
    const std::string text = paths::read_utf8_file_beneath_or_empty(fs::path(root), *found);
    const std::string content = trimmed(text);
    if (content.empty()) continue;
    blocks.push_back(std::string("━━━ ") + file.shown + " ━━━\n\n" + content);
  }
  if (policy.problem) blocks.push_back(*policy.problem);
  return join_texts(blocks, "\n\n");
}

std::string memory_file(const TurnWorldSources& sources, std::string_view thread_id, const char* path,
                        OpeningReads* reads) {
  if (sources.lanes == nullptr) return "";
  auto resolved =
      workspace::resolve_tool_io_path(*sources.lanes, std::string(thread_id), std::nullopt, path, false);
  if (!resolved.ok()) {
    if (reads != nullptr) reads->complete = false;
    return "";
  }
  if (reads != nullptr) reads->looked_at.push_back(resolved->confined.joined());
  return paths::read_utf8_file_or_empty(resolved->confined);
}

bool names_a_process(const McpServerPayload& server) {
  return server.command.has_value() || server.args.has_value() || server.env.has_value();
}

struct PreviousTurn {
  std::string answer;
  bool failed = false;
};

// The stored turn before this one and what it answered.
PreviousTurn read_previous_turn(const StoredThread* thread, const TurnWorldRequest& request) {
  PreviousTurn previous;
  if (thread == nullptr) return previous;
  const StoredTurn* chosen = nullptr;
  for (const StoredTurn& turn : thread->turns) {
    const std::string_view id = trim_white_space(turn.id);
    if (id == request.turn_id && !id.empty()) break;
    if (!id.empty()) chosen = &turn;
  }
  if (chosen == nullptr) return previous;
  if (chosen->status == "failed" || chosen->status == "cancelled") {
    previous.failed = true;
    return previous;
  }
  previous.answer = chosen->answer;
  return previous;
}

bool raises_open_router_key(const records::HostTurnLlmOverlay& llm) {
  if (llm.endpoint && llm::is_house_base_url(*llm.endpoint)) return true;
  if (!trimmed_or_blank(llm.byok_key).empty()) return true;
  return ascii_lower(trimmed_or_blank(llm.provider)) == kOpenRouterProvider &&
         !trimmed_or_blank(llm.api_key).empty();
}

}  // namespace

std::vector<McpServerPayload> turn_mcp_servers(const records::WakeToolPrefs& preferences, McpServerOrigin origin) {
  std::vector<McpServerPayload> servers = records::wake_mcp_servers(preferences);
  for (McpServerPayload& server : servers) server.origin = origin;
  if (origin != McpServerOrigin::kLocalWindow) {
    std::erase_if(servers, names_a_process);
  }
  return servers;
}

TurnOpeningInput collect_instruction_files_and_memories(const TurnWorldSources& sources,
                                                        std::string_view thread_id,
                                                        const std::optional<std::string>& workspace_root,
                                                        bool orchestrator_drives, std::string_view coding_slot,
                                                        std::string_view user_text,
                                                        const std::optional<Json>& images,
                                                        const std::optional<std::string>& model_content,
                                                        OpeningReads* reads) {
  TurnOpeningInput input;
  input.mode = "desktop";
  input.platform = "linux";
  input.coding_slot = std::string(coding_slot);
  const std::string root = trimmed_or_blank(workspace_root);
  if (!root.empty()) {
    input.folder_label = folder_label(root);
    input.folder_path = root;
    input.appendix = instruction_appendix(sources, root, reads);
  }
  input.project_nuance = memory_file(sources, thread_id, kUserMemoriesPath, reads);
  input.work_patterns = memory_file(sources, thread_id, kUserPatternsPath, reads);
  input.browser_yolo = !root.empty();
  input.workspace_attached = !root.empty();
  input.driver = orchestrator_drives ? records::TurnDriver::kOrchestrator : records::TurnDriver::kUser;
  input.user_content = render_user_message_content(user_text, images, model_content);
  if (images) input.user_images = read_image_refs(*images);
  input.history_token_budget = kHistoryTokenBudget;
  return input;
}

TurnWorld mint_turn_world(const TurnWorldSources& sources, const TurnWorldRequest& request) {
  std::optional<StoredThread> thread;
  if (request.driver == records::TurnDriver::kUser && sources.stores != nullptr) {
    thread = load_turn_thread(StoredThreadSource{sources.paths, *sources.stores}, request.workspace_root,
                              request.thread_id, kHistoryTokenBudget, request.turn_id);
  }
  return mint_turn_world(sources, request, thread ? &*thread : nullptr);
}

TurnWorld mint_turn_world(const TurnWorldSources& sources, const TurnWorldRequest& request,
                          const StoredThread* thread) {
  const records::WakeToolPrefs& wake_tool_prefs = request.wake_tool_prefs;

  TurnWorld world;
  world.passed_through_text = request.passed_through_text;
  world.thread_id = request.thread_id;
  world.turn_id = request.turn_id;
  world.tool_preferences = tool_preferences_of(wake_tool_prefs);
  if (request.llm) {
    const auto& llm = *request.llm;
    if (raises_open_router_key(llm)) world.tool_preferences.open_router_key = true;
    world.model = llm.model.value_or("");
    world.api_key = llm.api_key.value_or("");
    if (llm.provider && !trim_white_space(*llm.provider).empty()) world.provider = *llm.provider;
    world.byok_key = llm.byok_key.value_or("");
    world.endpoint = llm.endpoint;
    world.open_router_provider = llm.open_router_provider;
  }
  world.mcp_servers = turn_mcp_servers(wake_tool_prefs, request.origin);
  world.id_token = rerireda_id_token(wake_tool_prefs);
  std::string base = rerireda_desktop_api_base(wake_tool_prefs);
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (base.empty()) base = sources.default_desktop_api_base.value_or("");
  world.desktop_api_base = std::move(base);
  if (request.coding_slot) world.coding_slot = ascii_lower(*request.coding_slot);
  world.opening_input = collect_instruction_files_and_memories(
      sources, request.thread_id, request.workspace_root, request.driver == records::TurnDriver::kOrchestrator,
      world.coding_slot.value_or(""), request.user_text, request.images, request.model_content);
  if (request.driver == records::TurnDriver::kUser) {
    PreviousTurn previous = read_previous_turn(thread, request);
    world.previous_answer_text = std::move(previous.answer);
    world.previous_turn_failed = previous.failed;
  }
  world.attached_paths = request.attached_paths;
  seat_house_tools_if_unseated(sources.seating, world.tool_preferences);
  return world;
}

}  // namespace quorvex::turn
