#include "mcp/mcp_setup_job_files.h"

#include <signal.h>

#include <cerrno>
#include <charconv>
#include <limits>

#include "support/files.h"
#include "support/private_files.h"
#include "support/text.h"

namespace quorvex::mcp {

namespace {

namespace fs = std::filesystem;

std::optional<std::string> text_at(const Json& document, const char* pointer) {
  try {
    const Json::json_pointer at(pointer);
    if (!document.contains(at)) return std::nullopt;
    const Json& value = document.at(at);
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::uint32_t> count_at(const Json& document, const char* pointer) {
  try {
    const Json::json_pointer at(pointer);
    if (!document.contains(at)) return std::nullopt;
    const Json& value = document.at(at);
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()) {
      return static_cast<std::uint32_t>(value.get<std::uint64_t>());
    }
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
        value.get<std::int64_t>() <= std::numeric_limits<std::uint32_t>::max()) {
      return static_cast<std::uint32_t>(value.get<std::int64_t>());
    }
    return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

JobFacts job_facts(const Json& document) {
  JobFacts facts;
  if (!document.is_object()) return facts;
  facts.job_id = text_at(document, "/jobId").value_or("");
  facts.phase = text_at(document, "/phase");
  facts.error = text_at(document, "/error");
  facts.server_path = text_at(document, "/artifacts/server");
  facts.mcp_dir = text_at(document, "/artifacts/mcp");
  if (!facts.mcp_dir && facts.server_path) {
    const fs::path folder = fs::path(*facts.server_path).parent_path();
    if (!folder.empty()) facts.mcp_dir = folder.string();
  }
  facts.tool_count = count_at(document, "/meta/toolCount");
  if (!facts.tool_count) facts.tool_count = count_at(document, "/meta/smoke/toolCount");
  if (const Json* meta = find_member(document, "meta"); meta != nullptr && !meta->is_null()) facts.meta = *meta;
  return facts;
}

BlueprintFacts read_blueprint(const std::optional<std::string>& mcp_dir) {
  BlueprintFacts facts;
  if (!mcp_dir || mcp_dir->empty()) return facts;
  auto text = read_text_file(fs::path(*mcp_dir) / "blueprint.json");
  if (!text.ok()) return facts;
  auto document = parse_json_within_depth(*text);
  if (!document.ok() || !document->value.is_object()) return facts;
  const Json& blueprint = document->value;
  facts.auth_env_key = text_at(blueprint, "/auth/env_key");
  facts.auth_type = text_at(blueprint, "/auth/type");
  facts.id = text_at(blueprint, "/id");
  facts.name = text_at(blueprint, "/name");
  return facts;
}

bool builder_alive(const fs::path& job_dir) {
  auto text = read_text_file(job_dir / kPidFileName);
  if (!text.ok()) return false;
  const std::string_view digits = trim_white_space(*text);
  std::int32_t pid = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) return false;
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

Result<Json> read_job_file(const fs::path& job_dir) {
  auto text = read_text_file(job_dir / kJobFileName);
  if (!text.ok()) return Err(text);
  auto document = parse_json_within_depth(*text);
  if (!document.ok()) return Err(document);
  return std::move(document->value);
}

Status write_job_file(const fs::path& job_dir, const Json& document) {
  auto text = to_pretty_json_text(document);
  if (!text.ok()) return Err(text);
  return write_private_file(job_dir / kJobFileName, *text);
}

}  // namespace quorvex::mcp
