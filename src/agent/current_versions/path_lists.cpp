#include "agent/current_versions/path_lists.h"

#include <algorithm>

#include "paths/path_forms.h"

namespace quorvex::tools {

namespace {

bool holds(const std::vector<std::string>& list, const std::string& path) {
  return std::find(list.begin(), list.end(), path) != list.end();
}

}  // namespace

std::vector<std::string> collect_inspected_paths(const std::vector<InspectionRecord>& records) {
  std::vector<std::string> out;
  for (const InspectionRecord& record : records) {
    if (record.status == "partial" || record.status == "complete") out.push_back(record.path);
  }
  return out;
}

std::vector<std::string> collect_carried_paths(const std::vector<CarryRecord>& records) {
  std::vector<std::string> out;
  for (const CarryRecord& record : records) {
    if (!record.failure) out.push_back(record.path);
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> failed_handoff_paths(const std::vector<CarryRecord>& records) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const CarryRecord& record : records) {
    if (record.failure) out.emplace_back(record.path, *record.failure);
  }
  return out;
}

std::vector<std::string> collect_paths_not_in(const std::vector<std::string>& paths,
                                              const std::vector<std::string>& others) {
  std::vector<std::string> out;
  for (const std::string& path : paths) {
    if (!holds(others, path)) out.push_back(path);
  }
  return out;
}

std::vector<std::string> collect_unseated_paths(const std::vector<std::string>& paths,
                                                const std::unordered_set<std::string>& seated) {
  std::vector<std::string> out;
  for (const std::string& path : paths) {
    if (!seated.contains(paths::rooted_path_form_or_empty(path))) out.push_back(path);
  }
  return out;
}

std::vector<std::string> collect_retained_version_paths(const std::vector<std::string>& paths,
                                                        const std::unordered_set<std::string>& dropped) {
  std::vector<std::string> out;
  for (const std::string& path : paths) {
    if (!dropped.contains(path)) out.push_back(path);
  }
  return out;
}

std::vector<std::string> collect_unexcluded_keys(std::map<std::string, std::string> texts,
                                                 const std::unordered_set<std::string>& excluded) {
  std::vector<std::string> out;
  for (auto& entry : texts) {
    if (!excluded.contains(entry.first)) out.push_back(entry.first);
  }
  return out;
}

}  // namespace quorvex::tools
