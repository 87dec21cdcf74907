#include "records/ask_option.h"

#include <string>
#include <string_view>

#include "support/text.h"

namespace quorvex::records {
namespace {

std::string trimmed_text_member(const Json& value, std::string_view key) {
  if (!value.is_object()) return {};
  const auto found = value.find(key);
  if (found == value.end() || !found->is_string()) return {};
  return trimmed(found->get_ref<const std::string&>());
}

}  // namespace

std::optional<Json> read_ask_option(const Json& value) {
  const std::string id = trimmed_text_member(value, "id");
  const std::string label = trimmed_text_member(value, "label");
  if (id.empty() && label.empty()) return std::nullopt;
  Json option = Json::object();
  if (!id.empty()) option["id"] = id;
  if (!label.empty()) option["label"] = label;
  return option;
}

}  // namespace quorvex::records
