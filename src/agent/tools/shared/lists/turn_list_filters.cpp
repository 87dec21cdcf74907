#include "agent/tools/shared/lists/turn_list_filters.h"

#include <algorithm>

#include "agent/core/agent_tool_registry.h"
#include "agent/core/tool_unit.h"
#include "support/text.h"

namespace quorvex::tools {

namespace {

// The tools whose declarations put them first in the list, in their order.
std::vector<std::string_view> leading_tools() {
  std::vector<const ToolDeclaration*> leading;
  for (const ToolFamily* family : installed_tool_families()) {
    for (const ToolDeclaration& tool : family->tools) {
      if (tool.offer_lead != 0) leading.push_back(&tool);
    }
  }
  std::stable_sort(leading.begin(), leading.end(),
                   [](const ToolDeclaration* a, const ToolDeclaration* b) { return a->offer_lead < b->offer_lead; });
  std::vector<std::string_view> names;
  for (const ToolDeclaration* tool : leading) names.push_back(tool->name);
  return names;
}

// Whether `pos` starts a character (or is the end of the text).
bool on_boundary(std::string_view text, std::size_t pos) {
  return pos == text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80;
}

// The Unicode scalar values of well-formed UTF-8 text.
std::size_t scalar_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) {
    char32_t ignored = 0;
    pos += std::max<std::size_t>(1, decode_utf8_at(text, pos, ignored));
  }
  return count;
}

}  // namespace

std::vector<std::string> trimmed_texts(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  for (const std::string& text : texts) {
    if (std::string value = trimmed(text); !value.empty()) out.push_back(std::move(value));
  }
  return out;
}

std::vector<std::string> names_not_in_set(const std::vector<std::string>& names,
                                          const std::unordered_set<std::string>& set) {
  std::vector<std::string> out;
  for (const std::string& name : names) {
    if (!set.contains(name)) out.push_back(name);
  }
  return out;
}

std::vector<std::string> join_name_lists(const std::optional<std::vector<std::string>>& first,
                                         const std::optional<std::vector<std::string>>& second) {
  std::vector<std::string> out;
  if (first) out.insert(out.end(), first->begin(), first->end());
  if (second) out.insert(out.end(), second->begin(), second->end());
  return out;
}

std::vector<std::string> order_offered_tool_names(const std::vector<std::string>& offered) {
  std::vector<std::string> leading;
  std::unordered_set<std::string> leading_set;
  for (std::string_view name : leading_tools()) {
    leading_set.emplace(name);
    if (std::find(offered.begin(), offered.end(), name) != offered.end()) leading.emplace_back(name);
  }
  return join_name_lists(leading, names_not_in_set(offered, leading_set));
}

std::vector<std::pair<std::string, std::size_t>> span_lengths(const std::vector<LabelledSpan>& spans,
                                                              std::string_view text) {
  std::vector<std::pair<std::string, std::size_t>> out;
  for (const LabelledSpan& span : spans) {
    if (span.label.empty()) continue;
    std::size_t count = 0;
    if (span.start <= span.end && span.end <= text.size() && on_boundary(text, span.start) &&
        on_boundary(text, span.end)) {
      count = scalar_count(text.substr(span.start, span.end - span.start));
    }
    out.emplace_back(span.label, count);
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> fingerprints_of_paths(
    const std::vector<std::string>& paths,
    const std::map<std::string, std::string, std::less<>>& fingerprints) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& path : paths) {
    auto it = fingerprints.find(path);
    out.emplace_back(path, it == fingerprints.end() ? std::string() : it->second);
  }
  return out;
}

bool manifest_path_given(const std::vector<std::string>& arguments) {
  return std::any_of(arguments.begin(), arguments.end(), [](const std::string& argument) {
    return argument == "--manifest-path" || argument.starts_with("--manifest-path=");
  });
}

}  // namespace quorvex::tools
