#include "brain/file_check_entry.h"

#include "support/text.h"

namespace quorvex::brain {
namespace {

// 128 bits hold seconds * 1000 for every 64-bit second count.
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

std::string trimmed_member(const Json& value, const char* key) {
  if (!value.is_object()) return {};
  auto it = value.find(key);
  if (it == value.end() || !it->is_string()) return {};
  return trimmed(it->get_ref<const std::string&>());
}

}  // namespace

std::optional<FileCheckEntry> parse_file_check_entry(const Json& value) {
  FileCheckEntry entry;
  entry.path = trimmed_member(value, "path");
  if (entry.path.empty()) return std::nullopt;
  entry.passed = trimmed_member(value, "status") == "passed";
  entry.kind = trimmed_member(value, "kind");
  entry.label = trimmed_member(value, "label");
  entry.detail = trimmed_member(value, "detail");
  return entry;
}

std::vector<FileCheckEntry> parse_file_check_entries(const Json& value) {
  std::vector<FileCheckEntry> entries;
  if (!value.is_array()) return entries;
  for (const Json& element : value) {
    if (auto entry = parse_file_check_entry(element)) entries.push_back(std::move(*entry));
  }
  return entries;
}

Json file_check_entry_json(const FileCheckEntry& entry) {
  return Json{{"path", entry.path},
              {"kind", entry.kind},
              {"label", entry.label},
              {"status", entry.passed ? "passed" : "failed"},
              {"detail", entry.passed ? std::string() : entry.detail}};
}

Json file_check_entries_json(const std::vector<FileCheckEntry>& entries) {
  Json list = Json::array();
  for (const FileCheckEntry& entry : entries) list.push_back(file_check_entry_json(entry));
  return list;
}

std::string epoch_millis_text(std::int64_t seconds, std::int64_t nanoseconds) {
  const Int128 millis = static_cast<Int128>(seconds) * 1000 + nanoseconds / 1'000'000;
  if (millis == 0) return "0";
  const bool negative = millis < 0;
  UInt128 rest = negative ? -static_cast<UInt128>(millis) : static_cast<UInt128>(millis);
  std::string digits;
  while (rest > 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(rest % 10)));
    rest /= 10;
  }
  return negative ? "-" + digits : digits;
}

bool collect_lookup_result(std::vector<LookupHit>& merged, std::set<std::string>& seen_urls,
                           std::string_view query, std::string_view url) {
  if (merged.size() >= kMaxMergedLookupHits) return false;
  std::string trimmed_url = trimmed(url);
  if (trimmed_url.empty()) return true;
  if (!seen_urls.insert(trimmed_url).second) return true;
  merged.emplace_back(std::string(query), std::move(trimmed_url));
  return true;
}

}  // namespace quorvex::brain
