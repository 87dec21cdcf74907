#include "orchestrator/records/pending_flight.h"

#include <utility>

#include "records/coding_slot.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::orchestrator {

using records::RecordDescription;
using records::Tag;
using records::TaggedEnumDescription;

const RecordDescription<PendingHandoff>& describe(Tag<PendingHandoff>) {
  static const auto description = RecordDescription<PendingHandoff>("PendingHandoff")
                                      .required("slot", &PendingHandoff::slot)
                                      .required("text", &PendingHandoff::text);
  return description;
}

const RecordDescription<MessageFlight>& describe(Tag<MessageFlight>) {
  static const auto description = RecordDescription<MessageFlight>("MessageFlight")
                                      .required("text", &MessageFlight::text)
                                      .required("slot", &MessageFlight::slot)
                                      .as_variant_of("PendingFlight", "Message");
  return description;
}

const RecordDescription<ParallelFlight>& describe(Tag<ParallelFlight>) {
  static const auto description = RecordDescription<ParallelFlight>("ParallelFlight")
                                      .required("handoffs", &ParallelFlight::handoffs)
                                      .as_variant_of("PendingFlight", "Parallel");
  return description;
}

const TaggedEnumDescription<PendingFlight>& describe(Tag<PendingFlight>) {
  static const auto description = TaggedEnumDescription<PendingFlight>("PendingFlight", "kind")
                                      .variant("message", describe(Tag<MessageFlight>{}))
                                      .variant("parallel", describe(Tag<ParallelFlight>{}));
  return description;
}

Result<std::string> write_pending_flight(const PendingFlight& flight) {
  return records::write_json_text(flight, TextForm::kPretty);
}

Result<PendingFlight> read_pending_flight(std::string_view text) { return records::read_from_text<PendingFlight>(text); }

std::optional<std::string> coding_thread_for_slot(const OrchestratorSession& session, std::string_view slot) {
  const auto& chosen = records::is_slot_b(slot) ? session.coding_thread_id_b : session.coding_thread_id;
  if (!chosen) return std::nullopt;
  std::string id = trimmed(*chosen);
  if (id.empty()) return std::nullopt;
  return id;
}

std::optional<PendingFlight> flight_to_keep_on_pause(PendingFlight flight, std::span<const bool> replies_recorded) {
  const auto recorded = [&](std::size_t index) { return index < replies_recorded.size() && replies_recorded[index]; };
  if (std::holds_alternative<MessageFlight>(flight)) {
    if (recorded(0)) return std::nullopt;
    return flight;
  }
  auto& parallel = std::get<ParallelFlight>(flight);
  std::vector<PendingHandoff> unanswered;
  for (std::size_t i = 0; i < parallel.handoffs.size(); ++i) {
    if (!recorded(i)) unanswered.push_back(std::move(parallel.handoffs[i]));
  }
  if (unanswered.empty()) return std::nullopt;
  return PendingFlight(ParallelFlight{std::move(unanswered)});
}

}  // namespace quorvex::orchestrator
