#include "agent/turn/rounds/tool_round_refresh.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "agent/current_versions/seat_expiry.h"
#include "agent/current_versions/seated_file_blocks.h"
#include "agent/receipts/tool_result_labels.h"
#include "agent/tools/turn_seats.h"
#include "agent/turn/context/path_notes.h"
#include "agent/turn/prompt/turn_opening.h"
#include "agent/turn/rounds/file_reseating.h"
#include "agent/turn/rounds/thread_exchange_cache.h"
#include "llm/message_wire_text.h"
#include "llm/provider_settings.h"
#include "support/text.h"

namespace quorvex::turn {

namespace {

constexpr std::uint8_t kClearedAfterRoundSlot = 7;

// True when the copy has the record's shape: the sizes of what the wire reads. A copy carrying the record's
// kept wire text reads as the record (nothing changes a copy in place), so this only guards against a copy
// changed in place by mistake, which is then copied afresh.
bool same_shape(const llm::ProviderChatMessage& copy, const llm::ProviderChatMessage& record) {
  if (copy.role != record.role || copy.content.size() != record.content.size() ||
      copy.tool_call_id != record.tool_call_id || copy.tool_calls.has_value() != record.tool_calls.has_value()) {
    return false;
  }
  if (!copy.tool_calls) return true;
  const std::vector<llm::ProviderToolCall>& calls = *copy.tool_calls;
  const std::vector<llm::ProviderToolCall>& recorded = *record.tool_calls;
  if (calls.size() != recorded.size()) return false;
  for (std::size_t at = 0; at < calls.size(); ++at) {
    if (calls[at].id != recorded[at].id || calls[at].function.arguments.size() != recorded[at].function.arguments.size())
      return false;
  }
  return true;
}

// Appends a copy of each exchange record to the tail: the copy the rebuild took out of the tail when it still
// carries the record's kept wire text (the record did not change since it was copied: what changes a record
// lets go of its text), else a new copy. So a round copies only its new and changed exchanges, not every
// exchange of the turn with every earlier call's arguments.
void append_exchange_copies(std::vector<llm::ProviderChatMessage>& tail,
                            const std::vector<llm::ProviderChatMessage>& records,
                            std::vector<llm::ProviderChatMessage>& dropped) {
  std::unordered_map<const llm::KeptWireText*, std::size_t> by_text;
  by_text.reserve(dropped.size());
  for (std::size_t at = 0; at < dropped.size(); ++at) {
    if (dropped[at].kept_wire) by_text.emplace(dropped[at].kept_wire.get(), at);
  }
  tail.reserve(tail.size() + records.size() + 1);
  for (const llm::ProviderChatMessage& record : records) {
    const auto found = record.kept_wire ? by_text.find(record.kept_wire.get()) : by_text.end();
    if (found != by_text.end() && same_shape(dropped[found->second], record)) {
      llm::ProviderChatMessage& copy = dropped[found->second];
      by_text.erase(found);
      // What the wire never reads may have changed on the record without its text.
      copy.metadata = record.metadata;
      copy.context_slot = record.context_slot;
      tail.push_back(std::move(copy));
    } else {
      tail.push_back(record);
    }
  }
  dropped.clear();
}

}  // namespace

bool refresh_seats_after_mutation(std::set<std::string>& touched_paths, const tools::ToolResult& result,
                                  std::vector<llm::ProviderChatMessage>& first,
                                  std::vector<llm::ProviderChatMessage>* second, ToolExchangeRecords records,
                                  bool enabled) {
  if (!enabled) return false;
  const std::span<const tools::ToolResult> results(&result, 1);
  const std::vector<std::string> result_paths = tools::wire::collect_touched_paths(results);
  touched_paths.insert(result_paths.begin(), result_paths.end());
  if (!tools::wire::results_mutated_files(results, {"create", "edit"})) return false;

  std::set<std::string> seated = tools::collect_seated_file_paths(first);
  seated.merge(tools::collect_seated_file_paths(records.wire));
  if (second != nullptr) seated.merge(tools::collect_seated_file_paths(*second));
  std::vector<std::string> stale;
  for (const std::string& path : result_paths) {
    if (seated.contains(path) && touched_paths.contains(path)) stale.push_back(path);
  }
  if (stale.empty()) return false;

  // An exchange left seating nothing else stays, its stale bodies hung as references.
  retire_tool_exchanges(records.wire, reseat_file_results(records.wire, records.calls_by_id, stale, true), stale);
  bool changed = hang_file_blocks_in_tool_messages(first, stale);
  if (second != nullptr) changed = hang_file_blocks_in_tool_messages(*second, stale) || changed;
  return changed;
}

void refresh_tail_after_tool_round(TurnWorld& world, ToolRoundRefresh& refresh) {
  const std::size_t mark = std::min(world.turn_start_mark, world.messages.size());
  std::vector<llm::ProviderChatMessage> tail(std::make_move_iterator(world.messages.begin() + mark),
                                             std::make_move_iterator(world.messages.end()));
  world.messages.resize(mark);

  if (refresh.touched) append_unique_path_notes(refresh.path_notes, std::exchange(refresh.new_path_notes, {}));
  ToolSummaryContext context;
  if (!refresh.seated_files) context.current_versions_paths = refresh.current_versions_paths;

  ToolExchangeRecords& records = refresh.records;
  refresh_compacted_tool_messages(records.wire, records.calls_by_id, records.called_with_parsed_calls, context,
                                  records.groups, refresh.seated_files);
  if (refresh.touched) {
    prune_tool_exchanges(records.wire, records.calls_by_id, context, records.groups, refresh.seated_files);
  }
  trim_old_reasoning_details(records.wire);
  // The exchanges are put into the tail after every round, so their wire texts are written on the
  // records themselves, where they hold from round to round: a copy carries its record's text, and each
  // request writes only the messages that are new or changed since the last. What changes a field the wire
  // reads of a record lets go of its text (llm::forget_wire_text), so only the round's new and changed
  // exchanges are written here and none is checked; the request checks its conversation once before it goes.
  const llm::WireDialect dialect = llm::wire_dialect(world.model, llm::uses_house_endpoint(world.endpoint));
  for (const llm::ProviderChatMessage& message : records.wire) {
    llm::kept_wire_text(message, world.model, dialect, llm::KeptTexts::hold);
  }

  std::erase_if(tail, [](const llm::ProviderChatMessage& message) {
    return message.context_slot == kClearedAfterRoundSlot;
  });
  tools::reseat_turn_seats(tail, refresh.turn_seats.value_or(tools::TurnSeats{}));
  append_exchange_copies(tail, records.wire, world.dropped_exchange_copies);
  seat_next_move_nudge(tail, refresh.date_line);
  if (refresh.pending) {
    refresh.pending = false;
    refresh.touched = true;
  }
  world.messages.insert(world.messages.end(), std::make_move_iterator(tail.begin()),
                        std::make_move_iterator(tail.end()));
}

std::unordered_set<const llm::KeptWireText*> exchange_wire_texts(const std::vector<llm::ProviderChatMessage>& records,
                                                                 const llm::WireDialect& dialect) {
  std::unordered_set<const llm::KeptWireText*> texts;
  texts.reserve(records.size());
  for (const llm::ProviderChatMessage& record : records) {
    if (record.kept_wire && record.kept_wire->dialect == dialect) texts.insert(record.kept_wire.get());
  }
  return texts;
}

}  // namespace quorvex::turn
