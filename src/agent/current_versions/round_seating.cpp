#include "agent/current_versions/round_seating.h"

#include <algorithm>

#include "agent/current_versions/confirmation_write_facts.h"
#include "agent/current_versions/current_versions_reading.h"
#include "agent/current_versions/deposit_entries.h"
#include "agent/current_versions/deposit_folding.h"
#include "agent/current_versions/deposit_stored_form.h"
#include "agent/current_versions/round_file_seats.h"

namespace quorvex::tools::wire {

void emit_inspect_seats(const InspectContext& context, std::vector<ToolResult>& results,
                        std::optional<records::CurrentVersionsDeposit>& deposit, const std::optional<Json>& snapshot,
                        bool keep_deposit) {
  const std::vector<std::string> inspect_paths = collect_round_inspect_paths(results);
  const std::vector<std::string> changed_paths = edit_changed_paths(results);
  const std::vector<std::string> request = inspect_request_paths(inspect_paths, changed_paths);
  if (request.empty()) return;

  const std::optional<Json> base = keep_deposit ? std::nullopt : snapshot;
  auto inspected = inspect_current_versions(context.read, context.lanes, context.chat_id, request, base);
  if (!inspected.ok() && request.size() > 1) {
    // A path the inspection refuses (a file the user hid) would fail it for every path of the round: the
    // others are inspected without it, and only it is seated as failed.
    std::vector<std::string> readable;
    std::vector<std::string> refused;
    for (const std::string& path : request) {
      const bool alone = inspect_current_versions(context.read, context.lanes, context.chat_id, {path}, base).ok();
      (alone ? readable : refused).push_back(path);
    }
    if (!readable.empty()) {
      auto rest = inspect_current_versions(context.read, context.lanes, context.chat_id, readable, base);
      if (rest.ok()) {
        for (const std::string& path : refused) rest->seats.push_back(InspectSeat{.path = path, .status = "failed"});
        inspected = std::move(rest);
      }
    }
  }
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
    upsert_current_versions_entries(*deposit, deposit_blocks_of(outcome.blocks));
  }
  attach_confirmation_write_facts(results, changed_paths, outcome.seats);
  if (deposit && collect_current_versions_paths(*deposit).empty()) deposit.reset();
}

}  // namespace quorvex::tools::wire
