#pragma once
// The record of one automatic check of a changed file (a compile or syntax check after an
// edit), and two small helpers that live beside it: the millisecond text of a duration and
// one step of merging web lookup results.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/json.h"

namespace quorvex::brain {

struct FileCheckEntry {
  std::string path;   // never empty
  std::string kind;   // "python_compile", "node_check", ...
  std::string label;  // "python compile", "node check", ...
  bool passed = false;
  std::string detail;  // the failure's detail
  bool operator==(const FileCheckEntry&) const = default;
};

// Text members are taken when strings (else empty) and trimmed; a blank path gives nothing;
// only the exact status "passed" counts as passed.
std::optional<FileCheckEntry> parse_file_check_entry(const Json& value);
// The entries of a JSON array, in order, without those that give nothing.
std::vector<FileCheckEntry> parse_file_check_entries(const Json& value);
// {path, kind, label, status: "passed"|"failed", detail: empty when passed}.
Json file_check_entry_json(const FileCheckEntry& entry);
Json file_check_entries_json(const std::vector<FileCheckEntry>& entries);

// The decimal text of seconds * 1000 + nanoseconds / 1,000,000, without overflow.
std::string epoch_millis_text(std::int64_t seconds, std::int64_t nanoseconds);

// One merged lookup result: the lookup's query text and the result URL.
using LookupHit = std::pair<std::string, std::string>;
inline constexpr std::size_t kMaxMergedLookupHits = 4;

// Appends (query, trimmed url) unless the URL is blank or already seen; false (stop) once
// the merged list holds kMaxMergedLookupHits entries.
bool collect_lookup_result(std::vector<LookupHit>& merged, std::set<std::string>& seen_urls,
                           std::string_view query, std::string_view url);

}  // namespace quorvex::brain
