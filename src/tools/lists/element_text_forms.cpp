#include "tools/lists/element_text_forms.h"

#include "tools/tool_wire_text.h"

namespace quorvex::tools {

namespace {

constexpr std::size_t kQuotedTextLimit = 90;

template <class Item, class Form>
auto map_each(const std::vector<Item>& items, Form form) {
  std::vector<decltype(form(items.front()))> out;
  out.reserve(items.size());
  for (const Item& item : items) out.push_back(form(item));
  return out;
}

}  // namespace

std::vector<std::string> bullet_lines(const std::vector<std::string>& texts) {
  return map_each(texts, [](const std::string& text) { return "- " + text; });
}

std::vector<std::string> quoted_clipped_texts(const std::vector<std::string>& texts) {
  return quote_truncated_path_list(texts, kQuotedTextLimit);
}

std::vector<std::string> mark_current_version_paths(const std::vector<std::string>& paths,
                                                    const std::vector<std::string>& current_versions) {
  return map_each(paths, [&](const std::string& path) {
    return path_list_contains(path, current_versions) ? path + " (In CURRENT VERSIONS above)" : path;
  });
}

std::vector<std::string> json_string_literals(const std::vector<std::string>& texts) {
  return map_each(texts, [](const std::string& text) {
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
  });
}

std::vector<std::string> console_arg_texts(const std::vector<Json>& arguments) {
  return map_each(arguments, [](const Json& argument) -> std::string {
    if (argument.is_object()) {
      if (auto it = argument.find("description"); it != argument.end() && it->is_string())
        return it->get<std::string>();
      if (auto it = argument.find("value"); it != argument.end()) {
        return it->is_string() ? it->get<std::string>() : it->dump();
      }
    }
    return argument.dump();
  });
}

std::vector<std::string> json_values_as_text(const std::vector<Json>& values) {
  return map_each(values, [](const Json& value) { return render_json_value_text(value); });
}

std::vector<std::string> bracketed_image_labels(const std::vector<AttachedImage>& images) {
  return map_each(images, [](const AttachedImage& image) { return "[" + image.label + "]"; });
}

std::vector<Json> file_check_results_json(const std::vector<brain::FileCheckEntry>& entries) {
  return map_each(entries,
                  [](const brain::FileCheckEntry& entry) { return brain::file_check_entry_json(entry); });
}

std::vector<Json> toolchain_records_json(const std::vector<terminal::ToolchainRecord>& records) {
  return map_each(records, [](const terminal::ToolchainRecord& record) {
    return terminal::toolchain_record_to_json(record);
  });
}

}  // namespace quorvex::tools
