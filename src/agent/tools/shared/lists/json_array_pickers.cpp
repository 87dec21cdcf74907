#include "agent/tools/shared/lists/json_array_pickers.h"

#include "support/text.h"

namespace quorvex::tools {

namespace {

const std::string* string_member(const Json& element, const char* key) {
  if (!element.is_object()) return nullptr;
  auto it = element.find(key);
  if (it == element.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

template <class Visit>
void for_each_element(const Json& array, Visit visit) {
  if (!array.is_array()) return;
  for (const Json& element : array) visit(element);
}

// The trimmed texts of one member of each element, blank ones skipped.
std::vector<std::string> trimmed_members(const Json& array, const char* key) {
  std::vector<std::string> out;
  for_each_element(array, [&](const Json& element) {
    if (const std::string* text = string_member(element, key)) {
      if (std::string value = trimmed(*text); !value.empty()) out.push_back(std::move(value));
    }
  });
  return out;
}

// The texts of one member of each element, as they are.
std::vector<std::string> raw_members(const Json& array, const char* key) {
  std::vector<std::string> out;
  for_each_element(array, [&](const Json& element) {
    if (const std::string* text = string_member(element, key)) out.push_back(*text);
  });
  return out;
}

}  // namespace

std::vector<std::string> collect_trimmed_json_strings(const Json& array) {
  std::vector<std::string> out;
  for_each_element(array, [&](const Json& element) {
    if (!element.is_string()) return;
    if (std::string value = trimmed(element.get_ref<const std::string&>()); !value.empty()) {
      out.push_back(std::move(value));
    }
  });
  return out;
}

std::vector<Json> collect_trimmed_string_values(const Json& array) {
  std::vector<Json> out;
  for (std::string& text : collect_trimmed_json_strings(array)) out.emplace_back(std::move(text));
  return out;
}

std::vector<std::string> collect_message_contents(const Json& messages) {
  return raw_members(messages, "content");
}

std::vector<std::string> collect_turn_ids(const Json& turns) { return raw_members(turns, "id"); }

std::vector<std::string> collect_thread_ids(const Json& threads) { return trimmed_members(threads, "id"); }

std::vector<std::string> collect_trimmed_paths(const Json& entries) {
  return trimmed_members(entries, "path");
}

std::vector<std::string> collect_result_texts(const Json& results) {
  std::vector<std::string> out;
  for_each_element(results, [&](const Json& element) {
    if (const std::string* text = string_member(element, "text"); text && !text->empty())
      out.push_back(*text);
  });
  return out;
}

std::vector<Json> collect_missing_result_paths(const Json& results) {
  std::vector<Json> out;
  for_each_element(results, [&](const Json& element) {
    const std::string* status = string_member(element, "status");
    if (!status || *status != "miss") return;
    if (auto path = element.find("path"); path != element.end()) out.push_back(*path);
  });
  return out;
}

std::vector<Json> keep_settled_turns(const Json& turns, std::size_t limit) {
  std::vector<Json> out;
  std::size_t position = 0;
  for_each_element(turns, [&](const Json& turn) {
    if (string_member(turn, "completedAt") || position < limit) out.push_back(turn);
    ++position;
  });
  return out;
}

std::vector<std::pair<std::string, Json>> strip_null_members(Json object) {
  std::vector<std::pair<std::string, Json>> out;
  if (!object.is_object()) return out;
  for (auto& [key, value] : object.items()) {
    if (value.is_null()) continue;
    out.emplace_back(key, without_null_members(std::move(value)));
  }
  return out;
}

Json without_null_members(Json value) {
  if (value.is_object()) {
    Json cleaned = Json::object();
    for (auto& [key, member] : strip_null_members(std::move(value))) cleaned[key] = std::move(member);
    return cleaned;
  }
  if (value.is_array()) {
    for (Json& element : value) element = without_null_members(std::move(element));
  }
  return value;
}

}  // namespace quorvex::tools
