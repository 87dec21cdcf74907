#include "agent/turn/rounds/tool_round_refresh.h"

#include <algorithm>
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
  // The exchanges are copied into the tail after every round, so their wire texts are written on the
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
  tail.insert(tail.end(), records.wire.begin(), records.wire.end());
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
