#include "agent/core/round_summary_item.h"

#include <algorithm>
#include <utility>

#include "support/text.h"

namespace quorvex::tools {
namespace {

using Items = std::vector<RoundSummaryItem>;

// The first item of variant T whose payload satisfies `matches`, or null.
template <class T, class Matches>
T* find_item(Items& items, Matches matches) {
  for (RoundSummaryItem& item : items) {
    if (T* held = std::get_if<T>(&item); held && matches(*held)) return held;
  }
  return nullptr;
}

template <class T>
T* find_item(Items& items) {
  return find_item<T>(items, [](const T&) { return true; });
}

void append_missing(SummaryPathList& held, const SummaryPathList& incoming) {
  for (const std::string& path : incoming) {
    if (std::find(held.begin(), held.end(), path) == held.end()) held.push_back(path);
  }
}

// Path lists of one variant grow a single list; `keep_empty` leaves one (empty) item when none exists.
template <class T>
void merge_paths(Items& items, T incoming, bool keep_empty) {
  if (incoming.paths.empty() && !keep_empty) return;
  if (T* held = find_item<T>(items)) {
    append_missing(held->paths, incoming.paths);
    return;
  }
  items.emplace_back(std::move(incoming));
}

// Replaces the entry with the same key or appends it.
template <class Entry, class SameKey>
void upsert(std::vector<Entry>& held, Entry incoming, SameKey same_key) {
  auto found =
      std::find_if(held.begin(), held.end(), [&](const Entry& entry) { return same_key(entry, incoming); });
  if (found != held.end()) {
    *found = std::move(incoming);
  } else {
    held.push_back(std::move(incoming));
  }
}

// The incoming version of a fact wins when it shows more detail, or when it brings a detail the held one
// lacks.
template <class T>
bool incoming_wins(const T& held, const T& incoming) {
  if (incoming.detail_level > held.detail_level) return true;
  return trim_white_space(held.detail).empty() && !trim_white_space(incoming.detail).empty();
}

// Replaces a matching item when the incoming one wins; appends an unmatched one.
template <class T, class Matches>
void merge_informative(Items& items, T incoming, Matches matches) {
  if (T* held = find_item<T>(items, matches)) {
    if (incoming_wins(*held, incoming)) *held = std::move(incoming);
    return;
  }
  items.emplace_back(std::move(incoming));
}

void merge_one(Items& items, RoundSummaryItem incoming) {
  std::visit(
      [&items](auto&& item) {
        using T = std::decay_t<decltype(item)>;
        if constexpr (std::is_same_v<T, summary::Created> || std::is_same_v<T, summary::Edited> ||
                      std::is_same_v<T, summary::ReadIntoCurrentVersions> ||
                      std::is_same_v<T, summary::TerminalSeatedPaths>) {
          merge_paths(items, std::move(item), false);
        } else if constexpr (std::is_same_v<T, summary::QueryPaths>) {
          merge_paths(items, std::move(item), true);
        } else if constexpr (std::is_same_v<T, summary::ArchitectureFileChecks>) {
          if (item.checks.empty()) return;
          summary::ArchitectureFileChecks* held = find_item<T>(items);
          if (!held) {
            items.emplace_back(std::move(item));
            return;
          }
          for (brain::FileCheckEntry& check : item.checks) {
            upsert(held->checks, std::move(check),
                   [](const brain::FileCheckEntry& a, const brain::FileCheckEntry& b) {
                     return a.path == b.path && a.kind == b.kind;
                   });
          }
        } else if constexpr (std::is_same_v<T, summary::ArchitectureToolchains>) {
          if (item.toolchains.empty()) return;
          summary::ArchitectureToolchains* held = find_item<T>(items);
          if (!held) {
            items.emplace_back(std::move(item));
            return;
          }
          for (terminal::ToolchainRecord& toolchain : item.toolchains) {
            upsert(held->toolchains, std::move(toolchain),
                   [](const terminal::ToolchainRecord& a, const terminal::ToolchainRecord& b) {
                     return a.language == b.language;
                   });
          }
        } else if constexpr (std::is_same_v<T, summary::Researched>) {
          if (item.queries.empty()) return;
          const auto queries = item.queries;
          merge_informative(items, std::move(item), [&](const T& held) { return held.queries == queries; });
        } else if constexpr (std::is_same_v<T, summary::AnalysisSummary>) {
          T* held =
              find_item<T>(items, [&](const T& candidate) { return candidate.summary == item.summary; });
          if (!held) {
            items.emplace_back(std::move(item));
            return;
          }
          if (item.file_count) held->file_count = item.file_count;
          if (incoming_wins(*held, item)) {
            held->detail = std::move(item.detail);
            held->detail_level = item.detail_level;
          }
        } else if constexpr (std::is_same_v<T, summary::McpCall>) {
          const std::string text = item.text;
          merge_informative(items, std::move(item), [&](const T& held) { return held.text == text; });
        } else if constexpr (std::is_same_v<T, summary::Ran>) {
          std::erase_if(items, [](const RoundSummaryItem& held) {
            return std::holds_alternative<summary::TerminalFailed>(held);
          });
          const std::string command = item.command;
          merge_informative(items, std::move(item), [&](const T& held) { return held.command == command; });
        } else if constexpr (std::is_same_v<T, summary::BrowserAction>) {
          if (T* held =
                  find_item<T>(items, [&](const T& candidate) { return candidate.text == item.text; })) {
            held->detail_level = std::max(held->detail_level, item.detail_level);
            return;
          }
          items.emplace_back(std::move(item));
        } else if constexpr (std::is_same_v<T, summary::PlainText>) {
          if (find_item<T>(items, [&](const T& held) { return held.text == item.text; })) return;
          items.emplace_back(std::move(item));
        } else if constexpr (std::is_same_v<T, summary::RepeatWarning>) {
          if (T* held = find_item<T>(items)) {
            held->count = std::max(held->count, item.count);
            return;
          }
          items.emplace_back(item);
        } else {
          static_assert(std::is_same_v<T, summary::NothingToReport> ||
                        std::is_same_v<T, summary::TerminalFailed>);
          if (items.empty()) items.emplace_back(item);
        }
      },
      std::move(incoming));
}

}  // namespace

void merge_round_summary_items(std::vector<RoundSummaryItem>& accumulated,
                               std::vector<RoundSummaryItem> incoming) {
  for (RoundSummaryItem& item : incoming) merge_one(accumulated, std::move(item));
}

}  // namespace quorvex::tools
