#pragma once
// The options of the ask-the-user tool: reading them from a question, for matching the user's
// chosen ids and for the plain question text.
//
// An option is {id, label}. For matching, the trimmed id must be a non-blank text and the label
// falls back to the id; for the plain text, the label is `label`, or `id` only when `label` is
// absent, and a blank or non-text one gives none.

#include <optional>
#include <string>
#include <vector>

#include "agent/tools/ask/ask_input.h"

namespace quorvex::tools {

struct QuestionOption {
  std::string id;
  std::string label;
};

// (trimmed id, label): none without a non-blank text `id`; the label is the trimmed `label` when it
// is a non-blank text, else the id.
std::optional<QuestionOption> parse_option_item(const AskOption& option);
// The trimmed `label`, or `id` when `label` is absent, when that member is a non-blank text.
std::optional<std::string> read_option_label(const AskOption& option);

// Over a question's options, in order, the options each reader refuses left out.
std::vector<QuestionOption> collect_option_items(const std::vector<AskOption>& options);
std::vector<std::string> collect_option_labels(const std::vector<AskOption>& options);

// For each chosen id (already trimmed and not blank): the label of the first option of that id, else
// the id itself.
std::vector<std::string> map_option_ids_to_labels(const std::vector<std::string>& option_ids,
                                                  const std::vector<QuestionOption>& options);

}  // namespace quorvex::tools
