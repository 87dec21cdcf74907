#include "agent/current_versions/deposit_text.h"

#include <algorithm>
#include <limits>

#include "agent/current_versions/current_versions_entry.h"
#include "agent/current_versions/deposit_block.h"
#include "agent/current_versions/deposit_entries.h"
#include "support/text_clip.h"

namespace quorvex::tools {

using records::CurrentVersionsDeposit;
using records::DepositBlock;
using records::DepositEntry;

std::vector<const DepositBlock*> entry_blocks_in_render_order(const DepositEntry& entry) {
  std::vector<const DepositBlock*> out;
  out.reserve(entry.blocks.size());
  for (const DepositBlock& block : entry.blocks) out.push_back(&block);
  std::stable_sort(out.begin(), out.end(), [](const DepositBlock* a, const DepositBlock* b) {
    const std::int64_t left = a->sealed.start.value_or(std::numeric_limits<std::int64_t>::max());
    const std::int64_t right = b->sealed.start.value_or(std::numeric_limits<std::int64_t>::max());
    if (left != right) return left < right;
    return a->sealed.id < b->sealed.id;
  });
  return out;
}

namespace {

std::optional<std::string> block_section(const DepositBlock& block) {
  if (block.sealed.path.empty()) return std::nullopt;
  return wire::render_current_versions_entry(current_versions_block_of(block));
}

std::vector<std::string> entry_sections(const DepositEntry& entry) {
  std::vector<std::string> sections;
  for (const DepositBlock* block : entry_blocks_in_render_order(entry)) {
    if (auto section = block_section(*block)) sections.push_back(std::move(*section));
  }
  return sections;
}

}  // namespace

std::optional<std::string> render_current_versions_text(const CurrentVersionsDeposit& deposit) {
  std::vector<std::string> sections;
  for (const DepositEntry& entry : deposit.entries) {
    for (std::string& section : entry_sections(entry)) sections.push_back(std::move(section));
  }
  // Derived lists hold the entries' blocks, which gave no section.
  if (sections.empty() && !deposit.derived_lists) {
    for (const DepositBlock& block : deposit.listed_blocks) {
      if (auto section = block_section(block)) sections.push_back(std::move(*section));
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

std::vector<CurrentVersionsEntryMeasure> measure_current_versions_entries(const CurrentVersionsDeposit& deposit) {
  std::vector<CurrentVersionsEntryMeasure> measures;
  for (const DepositEntry& entry : deposit.entries) {
    CurrentVersionsEntryMeasure measure;
    measure.path = entry.path;
    if (measure.path.empty()) continue;
    for (const std::string& section : entry_sections(entry)) measure.rendered_chars += character_count(section);
    measure.retain_wakes = entry.retain_wakes.value_or(records::kDepositRetainWakes);
    measures.push_back(std::move(measure));
  }
  return measures;
}

bool refresh_current_versions(std::optional<CurrentVersionsDeposit>& deposit, std::string& text,
                              std::vector<DepositBlock> blocks, const std::optional<std::vector<std::string>>& paths,
                              bool reset) {
  if (reset) {
    deposit = CurrentVersionsDeposit();
    text.clear();
    return true;
  }
  if (blocks.empty() && !paths) return false;
  if (!deposit) deposit = CurrentVersionsDeposit();
  // An empty path list handed with blocks names nothing to keep beside them; it must not throw away
  // the blocks just deposited.
  const bool narrows = paths && !(paths->empty() && !blocks.empty());
  if (!blocks.empty()) upsert_current_versions_entries(*deposit, std::move(blocks));
  if (narrows) order_current_versions_paths(*deposit, *paths);
  text = render_current_versions_text(*deposit).value_or("");
  return true;
}

}  // namespace quorvex::tools
