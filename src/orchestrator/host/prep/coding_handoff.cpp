#include "orchestrator/host/prep/coding_handoff.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "agent/core/deposit_block_json.h"
#include "agent/current_versions/current_versions_reading.h"
#include "agent/current_versions/path_lists.h"
#include "agent/file_edits/writes/tool_file_io.h"
#include "agent/tools/desktop_tool_executor.h"
#include "orchestrator/host/host_reach.h"
#include "records/json_text_lists.h"
#include "support/text.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::orchestrator::host::prep {
namespace {

constexpr std::string_view kReportHead = "CURRENT VERSIONS handoff — live set is now exactly the carried paths.";

std::vector<std::string> strings_under(const Json& arguments, std::string_view first, std::string_view second) {
  if (!arguments.is_object()) return {};
  for (std::string_view key : {first, second}) {
    const Json* value = find_member(arguments, key);
    if (value && value->is_array()) return records::collect_trimmed_json_strings(*value);
  }
  return {};
}

bool handoff_holds(const std::vector<std::string>& list, const std::string& path) {
  return std::find(list.begin(), list.end(), path) != list.end();
}

// Nothing when the file is there or was made; else why it could not be made.
std::optional<std::string> make_new_file(const OrchestratorHostServices& services, const tools::AgentToolHost& host,
                                         std::string_view thread_id, const std::string& path) {
  auto resolved = workspace::resolve_tool_io_path(services.lanes, std::string(thread_id), std::nullopt, path, true);
  if (!resolved.ok()) return resolved.error();
  std::error_code error;
  if (std::filesystem::is_regular_file(resolved->path, error)) return std::nullopt;
  if (!host.registry) return std::string(kNoRegistry);
  const tools::ToolFileAccess context{services.lanes,
                                      std::string(thread_id),
                                      workspace::ChangingWindow{*host.registry, ""},
                                      host.change_hooks,
                                      host.events,
                                      host.policies.get()};
  auto written = tools::write_tool_file(context, path, "", "bot");
  if (!written.ok()) return written.error();
  return std::nullopt;
}

}  // namespace

HandoffPaths read_handoff_paths(const Json& arguments) {
  HandoffPaths paths;
  paths.existing = strings_under(arguments, "existing_files_to_edit", "existingFilesToEdit");
  paths.new_files = strings_under(arguments, "new_files_to_create", "newFilesToCreate");
  if (paths.existing.empty() && paths.new_files.empty()) paths.existing = strings_under(arguments, "paths", "Paths");
  return paths;
}

std::vector<std::string> normalize_handoff_paths(const std::vector<std::string>& paths) {
  std::vector<std::string> kept;
  for (const std::string& path : paths) {
    std::string text = trimmed(path);
    for (char& c : text) {
      if (c == '\\') c = '/';
    }
    const std::size_t start = text.find_first_not_of('/');
    if (start == std::string::npos) continue;
    std::string normalised = "/" + text.substr(start);
    if (!handoff_holds(kept, normalised)) kept.push_back(std::move(normalised));
  }
  return kept;
}

Result<CurrentVersionsHandoff> carry_current_versions_handoff(const OrchestratorHostServices& services,
                                                              std::string_view thread_id,
                                                              const std::vector<std::string>& existing_paths,
                                                              const std::vector<std::string>& new_paths,
                                                              const std::optional<Json>& coverage) {
  const std::vector<std::string> existing = normalize_handoff_paths(existing_paths);
  std::vector<std::string> new_files;
  for (std::string& path : normalize_handoff_paths(new_paths)) {
    if (!handoff_holds(existing, path)) new_files.push_back(std::move(path));
  }
  CurrentVersionsHandoff handoff;
  if (existing.empty() && new_files.empty()) {
    handoff.report = std::string(kReportHead) +
                     "\nCarrying 0 path(s).\n(empty lists — CURRENT VERSIONS cleared for this handoff)";
    return handoff;
  }

  const tools::AgentToolHost host = agent_tool_host(services);
  std::vector<tools::CarryRecord> carried_new;
  carried_new.reserve(new_files.size());
  for (const std::string& path : new_files) carried_new.push_back({path, make_new_file(services, host, thread_id, path)});
  std::vector<std::string> combined = existing;
  for (std::string& path : tools::collect_carried_paths(carried_new)) combined.push_back(std::move(path));

  if (!combined.empty()) {
    if (!host.index_locks) return Err(std::string(kNoIndexLocks));
    auto inspected = tools::inspect_current_versions(tools::workspace_paths_read(workspace_tool_services(host)), services.lanes,
                                                     trimmed(thread_id), combined, coverage);
    if (!inspected.ok()) return Err(inspected.error());
    handoff.inspections = tools::write_sealed_blocks(inspected->blocks);
    std::vector<tools::InspectionRecord> records;
    records.reserve(inspected->seats.size());
    for (const auto& seat : inspected->seats) records.push_back({seat.path, seat.status});
    const std::vector<std::string> held = tools::collect_inspected_paths(records);
    for (const std::string& path : combined) {
      if (handoff_holds(held, path) && !handoff_holds(handoff.carried_paths, path))
        handoff.carried_paths.push_back(path);
    }
  }
  handoff.nothing_carried = handoff.carried_paths.empty();

  std::vector<std::string> lines = {std::string(kReportHead),
                                    "Carrying " + std::to_string(handoff.carried_paths.size()) + " path(s)."};
  if (!existing.empty()) {
    lines.emplace_back("Existing files to edit:");
    for (const std::string& path : existing) lines.push_back("- " + path);
  }
  if (!new_files.empty()) {
    lines.emplace_back("New files to create (empty on disk, seated last):");
    for (const std::string& path : new_files) lines.push_back("- " + path);
  }
  const std::vector<std::string> not_carried = tools::collect_paths_not_in(combined, handoff.carried_paths);
  if (!not_carried.empty()) {
    lines.emplace_back("Failed / empty:");
    for (const std::string& path : not_carried) lines.push_back("- " + path);
  }
  const std::vector<std::pair<std::string, std::string>> failed = tools::failed_handoff_paths(carried_new);
  if (!failed.empty()) {
    lines.emplace_back("Create write failed:");
    for (const auto& [path, failure] : failed) lines.push_back("- " + path + ": " + failure);
  }
  handoff.report = join_texts(lines, "\n");
  return handoff;
}

}  // namespace quorvex::orchestrator::host::prep
