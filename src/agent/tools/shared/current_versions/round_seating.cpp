#include "agent/tools/shared/current_versions/round_seating.h"

#include <algorithm>

#include "agent/tools/shared/current_versions/current_versions_reading.h"
#include "agent/tools/shared/current_versions/deposit_entries.h"
#include "agent/tools/shared/current_versions/deposit_folding.h"
#include "agent/tools/shared/current_versions/deposit_stored_form.h"
#include "agent/tools/shared/current_versions/confirmation_write_facts.h"
#include "agent/tools/shared/current_versions/round_file_seats.h"

namespace quorvex::tools::wire {

void emit_inspect_seats(const InspectContext& context, std::vector<ToolResult>& results,
                        std::optional<records::CurrentVersionsDeposit>& deposit, const std::optional<Json>& snapshot,
                        bool keep_deposit) {
  const std::vector<std::string> inspect_paths = collect_round_inspect_paths(results);
  const std::vector<std::string> changed_paths = edit_changed_paths(results);
  const std::vector<std::string> request = inspect_request_paths(inspect_paths, changed_paths);
  if (request.empty()) return;

  auto inspected = inspect_current_versions(context.read, context.lanes, context.chat_id, request,
                                            keep_deposit ? std::nullopt : snapshot);
  if (!inspected.ok()) {
    if (!changed_paths.empty() && deposit) {
      std::vector<std::string> kept;
      for (std::string& path : collect_current_versions_paths(*deposit)) {
        if (std::find(changed_paths.begin(), changed_paths.end(), path) == changed_paths.end()) {
          kept.push_back(std::move(path));
        }
      }
      retain_current_versions_paths(*deposit, kept);
    }
    seat_failed_inspection(results, inspect_paths);
    return;
  }

  InspectOutcome& outcome = *inspected;
  seat_inspect_outcome(results, outcome, inspect_paths, changed_paths);
  if (!keep_deposit && !outcome.blocks.empty()) {
    if (!deposit) deposit = records::CurrentVersionsDeposit();
    upsert_current_versions_entries(*deposit, read_deposit_blocks(outcome.blocks));
  }
  attach_confirmation_write_facts(results, changed_paths, outcome.seats);
  if (deposit && collect_current_versions_paths(*deposit).empty()) deposit.reset();
}

}  // namespace quorvex::tools::wire
