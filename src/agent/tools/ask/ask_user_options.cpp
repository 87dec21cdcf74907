#include "agent/tools/ask/ask_user_options.h"

#include <algorithm>

#include "support/text.h"

namespace quorvex::tools {
namespace {

// The trimmed text when there is one and it is not blank; none otherwise.
std::optional<std::string> non_blank_text(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string text = trimmed(*value);
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

std::optional<QuestionOption> parse_option_item(const AskOption& option) {
  std::optional<std::string> id = non_blank_text(option.id);
  if (!id) return std::nullopt;
  std::optional<std::string> label = non_blank_text(option.label);
  return QuestionOption{*id, label.value_or(*id)};
}

std::optional<std::string> read_option_label(const AskOption& option) {
  return non_blank_text(option.label ? option.label : option.id);
}

std::vector<QuestionOption> collect_option_items(const std::vector<AskOption>& options) {
  std::vector<QuestionOption> items;
  for (const AskOption& option : options) {
    if (auto item = parse_option_item(option)) items.push_back(std::move(*item));
  }
  return items;
}

std::vector<std::string> collect_option_labels(const std::vector<AskOption>& options) {
  std::vector<std::string> labels;
  for (const AskOption& option : options) {
    if (auto label = read_option_label(option)) labels.push_back(std::move(*label));
  }
  return labels;
}

std::vector<std::string> map_option_ids_to_labels(const std::vector<std::string>& option_ids,
                                                  const std::vector<QuestionOption>& options) {
  std::vector<std::string> labels;
  for (const std::string& id : option_ids) {
    auto match = std::find_if(options.begin(), options.end(),
                              [&id](const QuestionOption& option) { return option.id == id; });
    labels.push_back(match != options.end() ? match->label : id);
  }
  return labels;
}

}  // namespace quorvex::tools
