#include "agent/tools/ask/ask_user_options.h"

#include <algorithm>

#include "support/text.h"

namespace quorvex::tools {
namespace {

// The trimmed text of a value that is a text and not blank; none otherwise.
std::optional<std::string> non_blank_text(const Json* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  std::string text = trimmed(value->get_ref<const std::string&>());
  if (text.empty()) return std::nullopt;
  return text;
}

const Json& array_or_empty(const Json& value) {
  static const Json kEmpty = Json::array();
  return value.is_array() ? value : kEmpty;
}

}  // namespace

std::vector<std::string> option_lines(const std::vector<QuestionOption>& options) {
  std::vector<std::string> lines;
  lines.reserve(options.size());
  for (const QuestionOption& option : options) lines.push_back(option.id + ": " + option.label);
  return lines;
}

std::optional<QuestionOption> parse_option_item(const Json& option) {
  std::optional<std::string> id = non_blank_text(find_member(option, "id"));
  if (!id) return std::nullopt;
  std::optional<std::string> label = non_blank_text(find_member(option, "label"));
  return QuestionOption{*id, label.value_or(*id)};
}

std::optional<std::string> read_option_label(const Json& option) {
  const Json* label = find_member(option, "label");
  return non_blank_text(label != nullptr ? label : find_member(option, "id"));
}

std::vector<QuestionOption> collect_option_items(const Json& options) {
  std::vector<QuestionOption> items;
  for (const Json& option : array_or_empty(options)) {
    if (auto item = parse_option_item(option)) items.push_back(std::move(*item));
  }
  return items;
}

std::vector<std::string> collect_option_labels(const Json& options) {
  std::vector<std::string> labels;
  for (const Json& option : array_or_empty(options)) {
    if (auto label = read_option_label(option)) labels.push_back(std::move(*label));
  }
  return labels;
}

std::vector<std::string> map_option_ids_to_labels(const Json& option_ids,
                                                  const std::vector<QuestionOption>& options) {
  std::vector<std::string> labels;
  for (const Json& value : array_or_empty(option_ids)) {
    std::optional<std::string> id = non_blank_text(&value);
    if (!id) continue;
    auto match = std::find_if(options.begin(), options.end(),
                              [&id](const QuestionOption& option) { return option.id == *id; });
    labels.push_back(match != options.end() ? match->label : *id);
  }
  return labels;
}

}  // namespace quorvex::tools
