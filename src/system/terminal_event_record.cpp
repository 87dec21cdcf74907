#include "system/terminal_event_record.h"

#include "support/text.h"

namespace quorvex::system {

namespace {

std::string string_member(const Json& value, const char* key) {
  if (!value.is_object()) return {};
  auto it = value.find(key);
  return it != value.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool true_member(const Json& value, const char* key) {
  auto it = value.find(key);
  return it != value.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

void to_json(OrderedJson& out, const TerminalEventRecord& record) {
  out = OrderedJson::object();
  out["sessionId"] = record.session_id;
  out["receipt"] = record.receipt;
  out["boundary"] = OrderedJson::parse(record.boundary.dump());
  out["packet"] = record.packet;
}

TerminalEventRecord split_text_and_boundary(std::string_view session_id, std::string_view packet) {
  Json parsed = Json::parse(packet, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) parsed = nullptr;
  TerminalEventRecord record;
  record.session_id = std::string(session_id);
  record.receipt = string_member(parsed, "text");
  if (parsed.is_object()) {
    if (auto it = parsed.find("boundary"); it != parsed.end()) record.boundary = *it;
  }
  record.packet = std::string(packet);
  return record;
}

std::optional<VersionCandidate> parse_version_candidate(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  VersionCandidate candidate;
  candidate.name = trimmed(string_member(value, "name"));
  if (candidate.name.empty()) return std::nullopt;
  candidate.version = trimmed(string_member(value, "version"));
  candidate.path = trimmed(string_member(value, "path"));
  candidate.is_default = true_member(value, "default");
  candidate.in_declared_range = true_member(value, "inDeclaredRange");
  candidate.nearest = true_member(value, "nearest");
  return candidate;
}

OrderedJson version_candidate_to_json(const VersionCandidate& candidate) {
  OrderedJson out = OrderedJson::object();
  out["name"] = candidate.name;
  out["version"] = candidate.version;
  out["path"] = candidate.path;
  out["default"] = candidate.is_default;
  out["inDeclaredRange"] = candidate.in_declared_range;
  out["nearest"] = candidate.nearest;
  return out;
}

}  // namespace quorvex::system
