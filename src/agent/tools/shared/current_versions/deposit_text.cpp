#include "agent/tools/shared/current_versions/deposit_text.h"

#include <limits>

#include "paths/path_forms.h"
#include "support/text_clip.h"
#include "agent/tools/shared/current_versions/deposit_block.h"
#include "agent/tools/shared/current_versions/deposit_entries.h"
#include "agent/core/tool_wire_text.h"
#include "agent/tools/shared/current_versions/current_versions_entry.h"

namespace quorvex::tools {
namespace {

std::vector<std::string> entry_sections(const Json& entry) {
  std::vector<std::string> sections;
  for (const Json* block : sorted_entry_blocks(entry)) {
    auto section = wire::render_current_versions_entry(read_current_versions_block(*block));
    if (section) sections.push_back(std::move(*section));
  }
  return sections;
}

}  // namespace

std::optional<std::string> render_current_versions_text(const Json& deposit) {
  std::vector<std::string> sections;
  if (const Json* entries = deposit_entry_list(deposit)) {
    for (const Json& entry : *entries) {
      for (std::string& section : entry_sections(entry)) sections.push_back(std::move(section));
    }
  }
  if (sections.empty()) {
    if (const Json* blocks = deposit_block_list(deposit)) {
      for (const Json& block : *blocks) {
        auto section = wire::render_current_versions_entry(read_current_versions_block(block));
        if (section) sections.push_back(std::move(*section));
      }
    }
  }
  if (sections.empty()) return std::nullopt;
  std::string text(kCurrentVersionsTitle);
  text += '\n';
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (i > 0) text += "\n\n";
    text += sections[i];
  }
  return text;
}

std::vector<CurrentVersionsEntryMeasure> measure_current_versions_entries(const Json& deposit) {
  std::vector<CurrentVersionsEntryMeasure> measures;
  const Json* entries = deposit_entry_list(deposit);
  if (entries == nullptr) return measures;
  for (const Json& entry : *entries) {
    CurrentVersionsEntryMeasure measure;
    measure.path = deposit_entry_path(entry);
    if (measure.path.empty()) continue;
    for (const std::string& section : entry_sections(entry)) measure.rendered_chars += character_count(section);
    measure.retain_wakes = deposit_entry_retain_wakes(entry).value_or(kRetainWakes);
    measures.push_back(std::move(measure));
  }
  return measures;
}

bool refresh_current_versions(std::optional<Json>& deposit, std::string& text, const std::vector<Json>& blocks,
                              const std::optional<std::vector<std::string>>& paths, bool reset) {
  if (reset) {
    deposit = empty_current_versions();
    text.clear();
    return true;
  }
  if (blocks.empty() && !paths) return false;
  if (!deposit) deposit = empty_current_versions();
  if (!blocks.empty()) upsert_current_versions_entries(*deposit, blocks);
  // An empty path list handed with blocks names nothing to keep beside them; it must not throw away
  // the blocks just deposited.
  const bool narrows = paths && !(paths->empty() && !blocks.empty());
  if (narrows) order_current_versions_paths(*deposit, *paths);
  text = render_current_versions_text(*deposit).value_or("");
  return true;
}

}  // namespace quorvex::tools
