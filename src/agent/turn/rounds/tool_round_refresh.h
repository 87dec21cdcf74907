#pragma once
// What brings a turn's messages up to date after a tool round: the file bodies seated in earlier messages
// are refreshed after a result that created or edited files, and the current turn's tail is rebuilt with
// the refreshed and pruned tool exchanges, the loaded skills and the next-move notice.

#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "llm/message_wire_text.h"
#include "llm/provider_chat_message.h"
#include "support/json.h"
#include "agent/core/arguments/tool_argument_readers.h"
#include "agent/core/tool_turn_seat.h"
#include "agent/turn/rounds/tool_exchange_compaction.h"
#include "agent/turn/world/turn_world.h"

namespace quorvex::turn {

// The turn's records a tool round changes.
struct ToolExchangeRecords {
  std::vector<llm::ProviderChatMessage>& wire;
  CallsById& calls_by_id;
  std::vector<std::string>& called_with_parsed_calls;
  CompactedGroups& groups;
};

// Adds the paths the result names to the turn's touched paths; after a successful create or edit, re-seats
// the earlier exchanges that seat those files and hangs their stale blocks in the given lists. True when a
// seated body in either list was rewritten; false (and nothing done) when not enabled.
bool refresh_seats_after_mutation(std::set<std::string>& touched_paths, const tools::ToolResult& result,
                                  std::vector<llm::ProviderChatMessage>& first,
                                  std::vector<llm::ProviderChatMessage>* second, ToolExchangeRecords records,
                                  bool enabled);

// What the refresh after a tool round works with.
struct ToolRoundRefresh {
  bool& touched;                                 // the round changed files
  bool& pending;                                 // becomes `touched` after this refresh
  std::vector<tools::PathNote>& path_notes;      // the turn's path requests
  std::vector<tools::PathNote>& new_path_notes;  // the round's, moved into the turn's when touched
  bool seated_files;
  // The paths the turn's CURRENT VERSIONS value names (ignored in seated-file mode).
  std::vector<std::string> current_versions_paths;
  ToolExchangeRecords records;
  // What the tool families keep seated (the loaded skills); given only while the turn has changed files in at
  // most one round; none clears their slots.
  std::optional<tools::TurnSeats> turn_seats;
  // The user's date line that heads the next-move notice (render_user_datetime).
  std::string date_line;
};

// Rebuilds the tail (the messages from the turn start mark on): refreshes and, when touched, prunes the tool
// exchanges, keeps reasoning only on the latest assistant tool-call messages of the exchanges, clears kind
// 7, re-seats the loaded skills, appends the exchanges and seats the next-move notice.
void refresh_tail_after_tool_round(TurnWorld& world, ToolRoundRefresh& refresh);

// The wire texts the turn's exchange records keep for the dialect: they read as the records (what changes a
// record lets go of its text) and as the copies the refresh put in the conversation, which nothing changes in
// place before the request sends them, so the request's check of its messages passes over them.
std::unordered_set<const llm::KeptWireText*> exchange_wire_texts(const std::vector<llm::ProviderChatMessage>& records,
                                                                 const llm::WireDialect& dialect);

}  // namespace quorvex::turn
