#pragma once
// The request of the mise-en-place side call: the one function tool `agent_mise_en_place` it forces,
// the forced choice, and its messages (the instruction, what the call sees of the chat's folders, the
// last assistant reply and the user's message). Two variants: with the file tree (some folder of the
// chat holds files) the tool also asks which files to look at; without it, only the user's
// expectation and how the work meets the visual layer. Pure; nothing here fails.

#include <string>
#include <string_view>
#include <vector>

#include "llm/provider_chat_message.h"
#include "llm/side_call_trace.h"

namespace quorvex::host_turn {

inline constexpr std::string_view kMiseToolName = "agent_mise_en_place";

// What the side call sees of the chat's folders.
struct MiseWorkspaceView {
  std::string map_text;          // each folder's workspace map under its "ATTACHED FOLDER: " header
  std::string folder_tree_text;  // the folders' FOLDER TREE blocks
  bool has_source_files = false; // some folder of the chat is not empty: the file-tree variant
};

// The one function tool {"type": "function", "function": {"name", "description", "parameters"}}, its
// parameters the schema of the offered answer (user_expects, ui_work as one of four words, and only
// with `offer_files` files_to_load, all required).
llm::SideCallTool build_mise_tool(bool offer_files);

// {"type": "function", "function": {"name": "agent_mise_en_place"}}
llm::ForcedToolChoice build_mise_tool_choice();

// The variant's instruction text (lines joined by line feeds, none at the end).
std::string mise_instruction_text(bool file_tree);

// The workspace text of the file-tree variant: the first non-blank of the view's map text, the
// latest workspace map seat of the conversation and the view's folder trees, trimmed; empty when
// all are blank.
std::string mise_workspace_text(const std::vector<llm::ProviderChatMessage>& conversation,
                                const MiseWorkspaceView& view);

// system (instruction), system (workspace text; file-tree variant, when not blank), assistant (the
// last non-blank assistant reply, when there is one), user (`user_text` as given).
std::vector<llm::ProviderChatMessage> build_mise_prompt_messages(
    const std::vector<llm::ProviderChatMessage>& conversation, const MiseWorkspaceView& view,
    std::string_view user_text, bool file_tree);

}  // namespace quorvex::host_turn
