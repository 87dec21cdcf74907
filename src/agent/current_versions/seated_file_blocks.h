#pragma once
// Seated file blocks: the framed file bodies that file reads, edits and the CURRENT VERSIONS message carry
// in a turn's conversation ("###### FILE", an optional range line, "sourceFile: <path>", a fenced body,
// "###### END FILE"). When a file is read again or changed, older copies must not compete with the newest:
// these operations find the blocks by path, strip them, keep some, or hang them (replace them with a stub
// pointing at the newer version), and read or prune the seated-file map a message may carry (its metadata
// object: seated path -> version text). Paths are compared after paths::rooted_path_form_or_empty, exactly; blank ones
// are dropped.

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "llm/context_slot_messages.h"
#include "llm/provider_chat_message.h"

namespace quorvex::tools {

using llm::kCurrentVersionsSlot;

struct SeatedFileBlock {
  std::size_t start = 0;  // byte offset of "###### FILE"
  std::size_t end = 0;    // byte offset just past "###### END FILE"
  std::string path;       // normalised; empty when the block names none
  bool operator==(const SeatedFileBlock&) const = default;
};

// Blocks that start at the text's start or right after "\n" and end at the first "###### END FILE" after
// the header; a header without one ends the search.
std::vector<SeatedFileBlock> find_seated_file_blocks(std::string_view text);

// The text without the blocks of those paths; a removed block leaves one blank line between the text around
// it, and none at the text's start or end.
std::string strip_seated_file_blocks(std::string_view text, const std::vector<std::string>& paths);

// Only the blocks (read line by line) of those paths, joined by a blank line; nothing when none matches.
std::optional<std::string> extract_seated_file_blocks(std::string_view text, const std::vector<std::string>& paths);

// The text with the blocks of those paths replaced by "[Superseded by newer version below]" stubs.
std::string hang_seated_file_blocks(std::string_view text, const std::vector<std::string>& paths);

// The paths that tool messages and the CURRENT VERSIONS message seat: their map's keys, else the
// "sourceFile:" lines of the blocks in their text.
std::set<std::string> collect_seated_file_paths(std::span<const llm::ProviderChatMessage> messages);
std::set<std::string> seated_paths_union(const std::vector<llm::ProviderChatMessage>& first,
                                         const std::vector<llm::ProviderChatMessage>& second);
// The listed paths (normalised, once each, in order) that are not seated.
std::vector<std::string> filter_unseated_paths(const std::set<std::string>& seated,
                                               const std::vector<std::string>& paths);

// Path -> trimmed version text from every message's map (a later message overwrites an earlier one).
std::map<std::string, std::string> collect_seated_file_versions(const std::vector<llm::ProviderChatMessage>& messages);

// Removes those paths from the message's map (an emptied map stays attached).
void unseat_paths(llm::ProviderChatMessage& message, const std::vector<std::string>& paths);
// Keeps only those paths in the message's map; an emptied map is removed from the message.
void keep_seated_paths(llm::ProviderChatMessage& message, const std::vector<std::string>& paths);

}  // namespace quorvex::tools
