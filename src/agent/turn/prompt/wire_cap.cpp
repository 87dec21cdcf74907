#include "agent/turn/prompt/wire_cap.h"

#include <algorithm>
#include <unordered_set>

#include "agent/current_versions/deposit_coverage.h"
#include "agent/current_versions/deposit_entries.h"
#include "agent/current_versions/deposit_text.h"
#include "agent/current_versions/path_lists.h"
#include "agent/turn/context/current_versions_seat.h"
#include "agent/turn/prompt/previous_turns.h"
#include "agent/turn/prompt/stored_turn_readers.h"
#include "agent/turn/prompt/token_estimate.h"
#include "agent/turn/prompt/turn_opening.h"
#include "brain/prompt_budget.h"
#include "llm/message_wire_text.h"

namespace quorvex::turn {
namespace {

using Messages = std::vector<llm::ProviderChatMessage>;

std::uint64_t estimate_json_tokens(const Json& value) {
  auto text = to_json_text(value);
  return text.ok() ? estimate_text_tokens(*text) : 0;
}

std::optional<std::size_t> first_of_slot(const Messages& messages, std::uint8_t slot) {
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (messages[i].context_slot == slot) return i;
  }
  return std::nullopt;
}

WireCapReport cap_current_versions(TurnWorld& world, std::optional<records::CurrentVersionsDeposit>& current_versions,
                                   std::uint64_t estimate, bool& messages_changed) {
  const std::optional<std::size_t> at = first_of_slot(world.messages, kCurrentVersionsSlot);
  if (!at || !current_versions) return {};
  std::vector<tools::CurrentVersionsEntryMeasure> entries =
      tools::measure_current_versions_entries(*current_versions);
  if (entries.empty()) return {};
  const std::string& content = world.messages[*at].content;
  const std::uint64_t base = saturating_sub(estimate, estimate_text_tokens(content));
  if (base > world.wire_cap) return {};

  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.retain_wakes < b.retain_wakes; });
  const std::uint64_t content_characters = brain::count_scalar_values(content);
  std::uint64_t dropped_characters = 0;
  std::vector<std::string> dropped;
  for (const tools::CurrentVersionsEntryMeasure& entry : entries) {
    const std::uint64_t left = saturating_sub(content_characters, dropped_characters);
    if (saturating_add(base, estimate_character_tokens(left)) <= world.wire_cap) break;
    dropped.push_back(entry.path);
    dropped_characters = saturating_add(dropped_characters, entry.rendered_chars);
  }
  if (dropped.empty()) return {};

  std::vector<std::string> paths;
  paths.reserve(entries.size());
  for (const tools::CurrentVersionsEntryMeasure& entry : entries) paths.push_back(entry.path);
  tools::retain_current_versions_paths(
      *current_versions,
      tools::collect_retained_version_paths(paths, std::unordered_set<std::string>(dropped.begin(), dropped.end())));
  // The section as the seat writes it: the deposit's text, with its fingerprints by path beside it.
  const std::optional<std::string> text = tools::render_current_versions_text(*current_versions);
  const std::map<std::string, std::string> blocks = tools::current_versions_blocks_by_path(*current_versions);
  llm::ProviderChatMessage& message = world.messages[*at];
  messages_changed = true;
  if (!blocks.empty()) {
    message.content = text.value_or("");
    message.metadata = Json(blocks);
  } else if (text) {
    message.content = *text;
    message.metadata.reset();
  } else {
    world.messages.erase(world.messages.begin() + static_cast<std::ptrdiff_t>(*at));
  }
  world.current_versions = *current_versions;
  return {saturating_sub(estimate, estimate_world_wire_tokens(world.messages, world)), dropped.size(),
          0};
}

WireCapReport cap_previous_turns(TurnWorld& world, std::uint64_t estimate, const StoredThreadSource& store,
                                 const std::optional<std::string>& workspace_root, std::string_view thread_id,
                                 bool& messages_changed) {
  const std::optional<std::size_t> at = first_of_slot(world.messages, kPreviousTurnsSlot);
  if (!at) return {};
  const std::uint64_t base = saturating_sub(estimate, estimate_text_tokens(world.messages[*at].content));
  // The block's pieces from the turn's one reading of its thread: the opening's, or this turn's first
  // shortening's, kept for the turn's next requests.
  if (!world.previous_turns) {
    // Read as far back as a block within the cap could reach, and within the history budget the turn's later
    // rebuilds keep it to.
    const std::uint64_t reach = world.wire_cap == 0 ? 0 : std::max(world.wire_cap, kHistoryTokenBudget);
    const std::optional<StoredThread> thread = load_turn_thread(store, workspace_root, thread_id, reach, world.turn_id);
    if (!thread) return {};
    world.previous_turns = tools::previous_turns_pieces(*thread, world.turn_id);
  }
  const tools::PreviousTurnsPieces& pieces = *world.previous_turns;
  // Leaving out more turns never makes the block longer, so the fewest that fit are the first that fit, found
  // from the block's size for each count measured in one pass; the block is joined once, for that count.
  const auto fits = [&](std::size_t k) {
    return saturating_add(base, estimate_character_tokens(pieces.characters(k))) <= world.wire_cap;
  };
  if (!fits(pieces.turns())) return {};
  std::size_t skip = 0;
  while (!fits(skip)) ++skip;
  std::string block = pieces.render(skip);
  messages_changed = true;
  if (!block.empty()) {
    world.messages[*at].content = std::move(block);
  } else {
    world.messages.erase(world.messages.begin() + static_cast<std::ptrdiff_t>(*at));
    if (*at < world.turn_start_mark) --world.turn_start_mark;
  }
  return {saturating_sub(estimate, estimate_world_wire_tokens(world.messages, world)), 0, skip};
}

std::uint64_t measure_message_tokens(const llm::ProviderChatMessage& message) {
  std::uint64_t total = estimate_text_tokens(message.content);
  if (message.tool_calls && !message.tool_calls->empty()) {
    Json calls = Json::array();
    for (const llm::ProviderToolCall& call : *message.tool_calls) calls.push_back(llm::tool_call_json(call));
    total = saturating_add(total, estimate_json_tokens(calls));
  }
  if (message.images) {
    for (std::size_t i = 0; i < message.images->size(); ++i) total = saturating_add(total, kImageTokenEstimate);
  }
  return total;
}

// The same estimate from a kept wire text that counted its calls' stored form as it was written.
std::uint64_t measure_kept_message_tokens(const llm::ProviderChatMessage& message, const llm::KeptWireText& kept) {
  if (!kept.calls_characters || message.images || !message.tool_calls || message.tool_calls->empty()) {
    return measure_message_tokens(message);
  }
  return saturating_add(estimate_text_tokens(message.content), estimate_character_tokens(*kept.calls_characters));
}

}  // namespace

std::uint64_t estimate_message_wire_tokens(const llm::ProviderChatMessage& message, llm::KeptTexts texts) {
  const llm::KeptWireText* kept = message.kept_wire.get();
  if (kept == nullptr || (texts == llm::KeptTexts::check && !llm::wire_text_holds(*kept, message))) {
    return measure_message_tokens(message);
  }
  std::uint64_t estimate = kept->size_estimate.load(std::memory_order_relaxed);
  if (estimate == llm::kNoSizeEstimate) {
    estimate = measure_kept_message_tokens(message, *kept);
    kept->size_estimate.store(estimate, std::memory_order_relaxed);
  }
  return estimate;
}

namespace {

std::uint64_t estimate_messages_tokens(const std::vector<llm::ProviderChatMessage>& messages, llm::KeptTexts texts) {
  std::uint64_t total = 0;
  for (const llm::ProviderChatMessage& message : messages) {
    total = saturating_add(total, estimate_message_wire_tokens(message, texts));
  }
  return total;
}

}  // namespace

std::uint64_t estimate_tool_schema_tokens(const std::vector<Json>& tool_schemas) {
  std::uint64_t total = 0;
  for (const Json& schema : tool_schemas) total = saturating_add(total, estimate_json_tokens(schema));
  return total;
}

std::uint64_t world_tool_schema_tokens(const TurnWorld& world) {
  if (world.built_tool_list && world.built_tool_list->schemas == world.tool_schemas) return world.built_tool_list->tokens;
  return estimate_tool_schema_tokens(world.tool_schemas);
}

std::uint64_t estimate_wire_tokens(const std::vector<llm::ProviderChatMessage>& messages,
                                   const std::vector<Json>& tool_schemas, llm::KeptTexts texts) {
  return saturating_add(estimate_messages_tokens(messages, texts), estimate_tool_schema_tokens(tool_schemas));
}

std::uint64_t estimate_world_wire_tokens(const std::vector<llm::ProviderChatMessage>& messages, const TurnWorld& world,
                                         llm::KeptTexts texts) {
  return saturating_add(estimate_messages_tokens(messages, texts), world_tool_schema_tokens(world));
}

bool within_wire_cap(const std::vector<llm::ProviderChatMessage>& messages, std::string_view added_text,
                     const TurnWorld& world) {
  if (world.wire_cap == 0) return true;
  return saturating_add(estimate_world_wire_tokens(messages, world), estimate_text_tokens(added_text)) <=
         world.wire_cap;
}

WireCapReport cap_turn_wire(TurnWorld& world, std::optional<records::CurrentVersionsDeposit>& current_versions,
                            bool orchestrator_drives,
                            const StoredThreadSource& store, const std::optional<std::string>& workspace_root,
                            std::string_view thread_id, llm::KeptTexts texts, bool* messages_changed) {
  bool changed = false;
  WireCapReport report;
  if (world.wire_cap != 0) {
    const std::uint64_t estimate = estimate_world_wire_tokens(world.messages, world, texts);
    if (estimate > world.wire_cap) {
      report = orchestrator_drives ? cap_current_versions(world, current_versions, estimate, changed)
                                   : cap_previous_turns(world, estimate, store, workspace_root, thread_id, changed);
    }
  }
  if (messages_changed != nullptr) *messages_changed = changed;
  return report;
}

}  // namespace quorvex::turn
