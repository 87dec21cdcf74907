#include "agent/tools/edit/toolchain_report.h"

#include <filesystem>
#include <set>
#include <utility>

#include "agent/core/arguments/tool_input.h"
#include "agent/tools/shared/lists/working_list_selections.h"
#include "records/loose_readers.h"
#include "support/text.h"
#include "terminal/host_toolchain_report.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::tools {

std::vector<terminal::ToolchainRecord> find_toolchains_on_path(
    lanes::ChatLaneHost& host, const std::optional<std::string>& thread_id,
    const std::vector<std::string>& changed_paths, const terminal::ToolchainProbes& probes) {
  std::set<std::string> languages;
  std::optional<std::filesystem::path> project_folder;
  for (const std::string& changed_path : changed_paths) {
    const std::string text = trimmed(changed_path);
    if (text.empty()) continue;
    if (auto language = terminal::toolchain_language_for_path(text)) languages.insert(*language);
    if (project_folder) continue;
    auto resolved = workspace::resolve_tool_io_path(host, thread_id, std::nullopt, text, true);
    if (resolved.ok()) project_folder = resolved->root;
  }
  if (!project_folder) return {};
  return detect_listed_toolchains(languages, *project_folder, probes);
}

const records::RecordDescription<StoredToolchainBinary>& describe(records::Tag<StoredToolchainBinary>) {
  using R = StoredToolchainBinary;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("StoredToolchainBinary")
          .field("name", &R::name, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("version", &R::version, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("path", &R::path, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("default", &R::is_default, Presence::kDefaulted, records::read_true_flag)
          .field("inDeclaredRange", &R::in_declared_range, Presence::kDefaulted, records::read_true_flag)
          .field("nearest", &R::nearest, Presence::kDefaulted, records::read_true_flag);
  return description;
}

const records::RecordDescription<StoredToolchain>& describe(records::Tag<StoredToolchain>) {
  using R = StoredToolchain;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("StoredToolchain")
          .field("language", &R::language, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("declared", &R::declared, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("declaredSource", &R::declared_source, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("verify", &R::verify, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("binaries", &R::binaries, Presence::kDefaulted,
                 records::read_records_of_list<StoredToolchainBinary>);
  return description;
}

std::vector<StoredToolchain> stored_toolchains(const std::vector<terminal::ToolchainRecord>& records) {
  std::vector<StoredToolchain> stored;
  stored.reserve(records.size());
  for (const terminal::ToolchainRecord& record : records) {
    StoredToolchain toolchain{trimmed(record.language), trimmed(record.declared), trimmed(record.declared_source),
                              trimmed(record.verify), {}};
    for (const terminal::ToolchainBinary& binary : record.binaries) {
      toolchain.binaries.push_back({trimmed(binary.name), trimmed(binary.version), trimmed(binary.path),
                                    binary.is_default, binary.in_declared_range, binary.nearest});
    }
    stored.push_back(std::move(toolchain));
  }
  return stored;
}

std::vector<terminal::ToolchainRecord> toolchain_records(const std::vector<StoredToolchain>& stored) {
  std::vector<terminal::ToolchainRecord> records;
  for (const StoredToolchain& toolchain : stored) {
    if (toolchain.language.empty()) continue;
    terminal::ToolchainRecord record{toolchain.language, toolchain.declared, toolchain.declared_source,
                                     toolchain.verify, {}};
    for (const StoredToolchainBinary& binary : toolchain.binaries) {
      if (binary.name.empty()) continue;
      record.binaries.push_back({binary.name, binary.version, binary.path, binary.is_default,
                                 binary.in_declared_range, binary.nearest});
    }
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace quorvex::tools
