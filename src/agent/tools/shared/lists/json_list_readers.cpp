#include "agent/tools/shared/lists/json_list_readers.h"

#include <optional>
#include <utility>

#include "paths/path_forms.h"
#include "support/text.h"
#include "agent/tools/shared/lists/json_array_pickers.h"
#include "agent/core/tool_wire_text.h"

namespace quorvex::tools {

namespace {

template <class Item, class Rule>
std::vector<Item> read_list(const Json& source, Rule rule) {
  std::vector<Item> out;
  if (!source.is_array()) return out;
  for (const Json& element : source) {
    if (std::optional<Item> item = rule(element)) out.push_back(std::move(*item));
  }
  return out;
}

// The member's value when the element is an object that has the key.
std::optional<std::string> non_blank(const Json* value) {
  if (!value || !value->is_string()) return std::nullopt;
  std::string text = trimmed(value->get_ref<const std::string&>());
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::string> normalized_path(const Json* value) {
  if (!value || !value->is_string()) return std::nullopt;
  std::string path = paths::rooted_path_form_or_empty(value->get_ref<const std::string&>());
  if (path.empty()) return std::nullopt;
  return path;
}

std::vector<Json> flatten_member_arrays(const Json& results, const char* key) {
  std::vector<Json> out;
  if (!results.is_array()) return out;
  for (const Json& result : results) {
    const Json* blocks = find_member(result, key);
    if (!blocks || !blocks->is_array()) continue;
    for (const Json& block : *blocks) out.push_back(block);
  }
  return out;
}

}  // namespace

std::vector<std::string> read_trimmed_string_list(const Json& source) {
  return collect_trimmed_json_strings(source);
}

std::vector<std::string> read_scalar_text_list(const Json& source) {
  return read_list<std::string>(source, [](const Json& element) -> std::optional<std::string> {
    std::string text;
    if (element.is_string()) {
      text = element.get_ref<const std::string&>();
    } else if (element.is_boolean()) {
      text = element.get<bool>() ? "true" : "false";
    } else if (element.is_number()) {
      text = element.dump();
    } else {
      return std::nullopt;
    }
    text = trimmed(text);
    if (text.empty()) return std::nullopt;
    return text;
  });
}

std::vector<std::string> read_normalized_path_list(const Json& source) {
  return read_list<std::string>(source, [](const Json& element) { return normalized_path(&element); });
}

std::vector<std::string> read_change_paths(const Json& source) {
  return read_list<std::string>(source,
                                [](const Json& element) { return normalized_path(find_member(element, "path")); });
}

std::vector<terminal::ToolchainRecord> read_toolchain_entries(const Json& source) {
  return read_list<terminal::ToolchainRecord>(source, terminal::toolchain_record_from_json);
}

std::vector<brain::FileCheckEntry> read_file_check_entries(const Json& source) {
  return read_list<brain::FileCheckEntry>(source, brain::parse_file_check_entry);
}

std::vector<std::string> read_job_questions(const Json& source) {
  return read_list<std::string>(source, [](const Json& element) -> std::optional<std::string> {
    const Json* question = find_member(element, "question");
    if (!question) question = find_member(element, "query");
    if (!question || !question->is_string()) return std::nullopt;
    return question->get<std::string>();
  });
}

std::vector<std::string> read_change_messages(const Json& source) {
  return read_list<std::string>(source, [](const Json& element) -> std::optional<std::string> {
    const Json* message = find_member(element, "message");
    if (!non_blank(message)) return std::nullopt;
    return message->get<std::string>();
  });
}

std::vector<records::stored::McpServerPayload> read_mcp_server_list(const Json& source) {
  return read_list<records::stored::McpServerPayload>(
      source, [](const Json& element) -> std::optional<records::stored::McpServerPayload> {
        auto server = records::stored::read_mcp_server_payload(element);
        if (!server.ok() || trim_white_space(server->id).empty()) return std::nullopt;
        return std::move(server).value();
      });
}

std::vector<Json> collect_result_blocks(const Json& results) {
  return flatten_member_arrays(results, "blocks");
}

std::vector<Json> collect_result_context_blocks(const Json& results) {
  return flatten_member_arrays(results, "contextBlocks");
}

}  // namespace quorvex::tools
