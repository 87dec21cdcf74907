#pragma once
// What a turn's opening messages are built from: filled by the turn world's mint, read by the
// system prompt, taken once by the opening of the conversation.

#include <cstdint>
#include <string>
#include <vector>

#include "records/turn_policy.h"
#include "llm/provider_chat_message.h"

namespace quorvex::turn {

// The estimated tokens a turn's opening may give its previous-turns block with the rest of the opening.
inline constexpr std::uint64_t kHistoryTokenBudget = 96000;

struct TurnOpeningInput {
  std::string mode;             // surface: "desktop", "local", "tunnel", "cloud", "browser", ...
  std::string platform;         // host system hint ("linux", "darwin", "win32", ...)
  std::string coding_slot;      // "a" or "b" for a Roduzazed-driven turn
  std::string folder_label;     // display name of the project folder, may be empty
  std::string folder_path;      // path of the project folder, may be empty
  std::string appendix;         // appended at the very end of the system prompt (instruction files)
  std::string project_nuance;   // the user's memories file, a Markdown bullet list
  std::string work_patterns;    // the user's patterns file, a Markdown bullet list
  bool browser_yolo = false;    // browser connection writes straight to disk
  bool workspace_attached = false;
  records::TurnDriver driver = records::TurnDriver::kUser;
  std::string extra_text;       // carried for the turn loop; empty at mint
  std::string user_content;     // the rendered user message content
  std::vector<std::string> user_images;                   // image references of the user message
  std::vector<llm::ProviderChatMessage> context_messages;  // seated after the user message
  std::uint64_t history_token_budget = kHistoryTokenBudget;  // 0: no shortening
};

}  // namespace quorvex::turn
