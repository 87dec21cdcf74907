#pragma once
// List steps the chat turn and its tools run over names, paths and texts; each keeps its input's order.
// Texts compare byte for byte; trimming removes Unicode white space.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quorvex::tools {

// The trimmed texts that are not empty.
std::vector<std::string> trimmed_texts(const std::vector<std::string>& texts);
// The names the set does not hold.
std::vector<std::string> names_not_in_set(const std::vector<std::string>& names,
                                          const std::unordered_set<std::string>& set);
// The first list's names, then the second's; an absent list adds nothing.
std::vector<std::string> join_name_lists(const std::optional<std::vector<std::string>>& first,
                                         const std::optional<std::vector<std::string>>& second);
// The offered tools whose declarations lead the list (in the order of their `offer_lead`), then the other
// offered names in their order.
std::vector<std::string> order_offered_tool_names(const std::vector<std::string>& offered);

// A labelled byte span of a text.
struct LabelledSpan {
  std::string label;
  std::size_t start = 0;
  std::size_t end = 0;
};
// (label, characters between start and end) for each entry with a label; a span that is reversed, runs
// past the text or does not fall on character boundaries counts 0.
std::vector<std::pair<std::string, std::size_t>> span_lengths(const std::vector<LabelledSpan>& spans,
                                                              std::string_view text);
// (path, its fingerprint in the map, or the empty text).
std::vector<std::pair<std::string, std::string>> fingerprints_of_paths(
    const std::vector<std::string>& paths,
    const std::map<std::string, std::string, std::less<>>& fingerprints);
// Whether an argument is "--manifest-path" or begins with "--manifest-path=".
bool manifest_path_given(const std::vector<std::string>& arguments);

}  // namespace quorvex::tools
