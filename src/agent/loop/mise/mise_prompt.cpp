#include "agent/loop/mise/mise_prompt.h"

#include "llm/context_slot_messages.h"
#include "records/description.h"
#include "records/json_schema.h"
#include "support/text.h"

namespace quorvex::host_turn {
namespace {

constexpr std::string_view kOpeningLine =
    "A new user message just arrived from the user for the coding agent. Before the coding agent wakes, "
    "answer these questions about the user's intent.";
constexpr std::string_view kPlainSightLine = "You only see the last assistant message (if any) and this user message.";
constexpr std::string_view kFileTreeSightLine =
    "You see the last assistant message (if any), this user message, and the current workspace file tree.";
constexpr std::string_view kNotEveryMessageLine = "Not every message is a job. If nothing visual is in play, say so.";
constexpr std::string_view kExpectLine =
    "1. What does the user expect to see happen during this turn? Describe the outcome, not the steps. A "
    "question or non-build turn is a valid outcome.";
constexpr std::string_view kUiWorkLine =
    "2. Is there UI work involved that must match EXISTING styles, NEW STYLES, BOTH, or is UI work NOT "
    "APPLICABLE? NOT APPLICABLE is correct when this is not visual work \u2014 let it pass through.";
constexpr std::string_view kFilesLine =
    "3. Propose the file paths we need to look at to deliver the outcome. Leave blank if none.";
constexpr std::string_view kClosingLine = "No commentary. Call agent_mise_en_place.";

constexpr std::string_view kToolDescription = "Record the user's outcome intent for this turn.";
constexpr std::string_view kUserExpectsDescription =
    "What the user expects this turn \u2014 not the steps. A question or non-build turn is valid.";
constexpr std::string_view kUiWorkDescription =
    "existing: match the surrounding visual language. new: a visual world that does not exist yet. both: "
    "inherit what exists and invent only the gap. not_applicable: no visual layer \u2014 pass through.";
constexpr std::string_view kFilesDescription = "File paths to look at to deliver the outcome. Empty if none.";

// The answer the tool offers, for its schema only (the call's arguments are read as records::MiseArguments,
// which keeps any text the model sends).
enum class OfferedUiWork { kExisting, kNew, kBoth, kNotApplicable };

const records::EnumDescription<OfferedUiWork>& describe(records::Tag<OfferedUiWork>) {
  static const records::EnumDescription<OfferedUiWork> description(
      "OfferedUiWork", {{OfferedUiWork::kExisting, "existing"},
                        {OfferedUiWork::kNew, "new"},
                        {OfferedUiWork::kBoth, "both"},
                        {OfferedUiWork::kNotApplicable, "not_applicable"}});
  return description;
}

struct OfferedIntent {
  std::string user_expects;
  OfferedUiWork ui_work = OfferedUiWork::kNotApplicable;
};

const records::RecordDescription<OfferedIntent>& describe(records::Tag<OfferedIntent>) {
  using R = OfferedIntent;
  static const auto description = records::RecordDescription<R>("OfferedIntent")
                                      .required("user_expects", &R::user_expects)
                                      .explained(std::string(kUserExpectsDescription))
                                      .required("ui_work", &R::ui_work)
                                      .explained(std::string(kUiWorkDescription));
  return description;
}

struct OfferedIntentWithFiles {
  std::string user_expects;
  OfferedUiWork ui_work = OfferedUiWork::kNotApplicable;
  std::vector<std::string> files_to_load;
};

const records::RecordDescription<OfferedIntentWithFiles>& describe(records::Tag<OfferedIntentWithFiles>) {
  using R = OfferedIntentWithFiles;
  static const auto description = records::RecordDescription<R>("OfferedIntentWithFiles")
                                      .required("user_expects", &R::user_expects)
                                      .explained(std::string(kUserExpectsDescription))
                                      .required("ui_work", &R::ui_work)
                                      .explained(std::string(kUiWorkDescription))
                                      .required("files_to_load", &R::files_to_load)
                                      .explained(std::string(kFilesDescription));
  return description;
}

// The trimmed content of the last message that passes `keep` and is not blank.
template <class Keep>
std::string last_content(const std::vector<llm::ProviderChatMessage>& messages, Keep keep) {
  for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
    if (!keep(*it)) continue;
    const std::string_view content = trim_white_space(it->content);
    if (!content.empty()) return std::string(content);
  }
  return {};
}

}  // namespace

llm::SideCallTool build_mise_tool(bool offer_files) {
  llm::SideCallTool tool;
  tool.function.name = std::string(kMiseToolName);
  tool.function.description = std::string(kToolDescription);
  tool.function.parameters = offer_files ? records::json_schema(describe(records::Tag<OfferedIntentWithFiles>{}))
                                         : records::json_schema(describe(records::Tag<OfferedIntent>{}));
  return tool;
}

llm::ForcedToolChoice build_mise_tool_choice() {
  return llm::ForcedToolChoice{"function", {std::string(kMiseToolName)}};
}

std::string mise_instruction_text(bool file_tree) {
  std::vector<std::string_view> lines = {kOpeningLine, file_tree ? kFileTreeSightLine : kPlainSightLine,
                                         kNotEveryMessageLine, "", kExpectLine, kUiWorkLine};
  if (file_tree) lines.push_back(kFilesLine);
  lines.push_back("");
  lines.push_back(kClosingLine);
  return join_texts(lines, "\n");
}

std::string mise_workspace_text(const std::vector<llm::ProviderChatMessage>& conversation,
                                const MiseWorkspaceView& view) {
  if (std::string map = trimmed(view.map_text); !map.empty()) return map;
  std::string seat = last_content(conversation, [](const llm::ProviderChatMessage& message) {
    return message.context_slot && *message.context_slot == llm::kWorkspaceMapSlot;
  });
  if (!seat.empty()) return seat;
  return trimmed(view.folder_tree_text);
}

std::vector<llm::ProviderChatMessage> build_mise_prompt_messages(
    const std::vector<llm::ProviderChatMessage>& conversation, const MiseWorkspaceView& view,
    std::string_view user_text, bool file_tree) {
  std::vector<llm::ProviderChatMessage> messages;
  messages.push_back(llm::new_chat_message("system", mise_instruction_text(file_tree)));
  if (file_tree) {
    if (std::string workspace = mise_workspace_text(conversation, view); !workspace.empty())
      messages.push_back(llm::new_chat_message("system", workspace));
  }
  std::string reply = last_content(conversation, [](const llm::ProviderChatMessage& message) {
    return message.role == "assistant";
  });
  if (!reply.empty()) messages.push_back(llm::new_chat_message("assistant", reply));
  messages.push_back(llm::new_chat_message("user", user_text));
  return messages;
}

}  // namespace quorvex::host_turn
