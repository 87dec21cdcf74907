#include "agent/turn/snapshot/turn_keep_ledger.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "agent/turn/snapshot/turn_record.h"
#include "brain/turn_keep_rows.h"
#include "brain/turn_upsert.h"
#include "paths/brain_paths.h"
#include "support/text.h"
#include "support/time.h"

namespace quorvex::turn {
namespace {

TurnKeepLedger::Event event_facts(const Json& event) { return {is_assistant_event(event), is_tool_call_event(event)}; }

// A ledger of nothing stored: the whole record is written.
TurnKeepLedger fresh_ledger() {
  TurnKeepLedger ledger;
  ledger.round_first = {1};  // the user's message comes first
  ledger.events = {TurnKeepLedger::Event{}};
  return ledger;
}

std::size_t settled_end(const TurnKeepLedger& ledger) { return ledger.round_first.back(); }

// The settled round that holds a stored event; none for the user's message and past the settled events.
std::optional<std::size_t> settled_round_of(const TurnKeepLedger& ledger, const std::optional<std::size_t>& event) {
  if (!event || *event < 1 || *event >= settled_end(ledger)) return std::nullopt;
  const auto after = std::upper_bound(ledger.round_first.begin(), ledger.round_first.end(), *event);
  const std::size_t round = static_cast<std::size_t>(after - ledger.round_first.begin()) - 1;
  if (round >= ledger.settled_rounds) return std::nullopt;
  return round;
}

std::optional<std::size_t> last_spoken_settled(const TurnKeepLedger& ledger) {
  for (std::size_t round = ledger.settled_rounds; round > 0; --round) {
    if (ledger.spoken[round - 1]) return round - 1;
  }
  return std::nullopt;
}

// The ledger with its last settled round taken as one that may have changed since it was stored (a turn's
// closing reply may rewrite what its last round said): its events are written again.
TurnKeepLedger with_last_round_open(TurnKeepLedger ledger) {
  if (ledger.settled_rounds == 0) return ledger;
  --ledger.settled_rounds;
  ledger.round_first.pop_back();
  ledger.spoken.pop_back();
  return ledger;
}

std::optional<std::size_t> last_settled_assistant(const TurnKeepLedger& ledger) {
  for (std::size_t at = settled_end(ledger); at > 0; --at) {
    if (ledger.events[at - 1].assistant) return at - 1;
  }
  return std::nullopt;
}

const AssistantSegment* round_of(const TurnKeepSource& source, const AssistantSegment* streamed, std::size_t index) {
  if (index == source.round_count) return streamed;
  const auto found = std::lower_bound(source.rounds.begin(), source.rounds.end(), index,
                                      [](const auto& round, std::size_t wanted) { return round.first < wanted; });
  return found != source.rounds.end() && found->first == index ? &found->second : nullptr;
}

struct KeepPlan {
  std::string completed_at;
  std::vector<std::pair<std::size_t, Json>> events;  // ascending
  std::size_t event_count = 0;
  std::int64_t tool_count = 0;
  TurnKeepLedger after;
};

// The writes that bring the thread from what `ledger` holds to the record of `source` (with the streaming
// round when given); none when the source lacks a round the plan needs.
std::optional<KeepPlan> plan_keep(const TurnKeepSource& source, const TurnKeepLedger& ledger,
                                  const AssistantSegment* streamed, const TurnEndMetadata& end) {
  const TurnSnapshotState& head = source.head;
  const std::size_t total = source.round_count + (streamed != nullptr ? 1 : 0);
  const std::size_t settled = ledger.settled_rounds;
  const std::size_t first_new = settled_end(ledger);
  KeepPlan plan;
  plan.completed_at = now_rfc3339();

  // The last round that spoke: a new one, else the last settled one.
  std::optional<std::size_t> closing_round = last_spoken_settled(ledger);
  for (std::size_t round = total; round > settled; --round) {
    const AssistantSegment* segment = round_of(source, streamed, round - 1);
    if (segment == nullptr) return std::nullopt;
    if (!segment->content.empty()) {
      closing_round = round - 1;
      break;
    }
  }
  const auto completion_of = [&](std::size_t round) { return round == closing_round ? &plan.completed_at : nullptr; };

  std::vector<Json> fresh;
  std::vector<std::size_t> fresh_first;  // of each round from `settled` on
  for (std::size_t round = settled; round < total; ++round) {
    fresh_first.push_back(first_new + fresh.size());
    append_round_events(fresh, head, *round_of(source, streamed, round), round, completion_of(round));
  }
  plan.event_count = first_new + fresh.size();
  std::vector<TurnKeepLedger::Event> facts;
  facts.reserve(fresh.size());
  for (const Json& event : fresh) facts.push_back(event_facts(event));

  std::optional<std::size_t> closing_event;
  if (closing_round) {
    closing_event = *closing_round >= settled ? fresh_first[*closing_round - settled] : ledger.round_first[*closing_round];
  }
  std::optional<std::size_t> stopped_event;
  for (std::size_t at = facts.size(); at > 0 && !stopped_event; --at) {
    if (facts[at - 1].assistant) stopped_event = first_new + at - 1;
  }
  if (!stopped_event) stopped_event = last_settled_assistant(ledger);

  // The settled events whose marks move, written again; the user's message with a record written whole.
  std::set<std::size_t> again;
  for (const auto& event : {ledger.closing_event, ledger.stopped_event, closing_event, stopped_event}) {
    if (event && *event < first_new) again.insert(*event);
  }
  if (!ledger.stored) again.insert(0);
  for (std::size_t at : again) {
    if (at == 0) {
      plan.events.emplace_back(0, turn_user_event(head));
      continue;
    }
    const std::optional<std::size_t> round = settled_round_of(ledger, at);
    const AssistantSegment* segment = round ? round_of(source, streamed, *round) : nullptr;
    if (segment == nullptr) return std::nullopt;
    std::vector<Json> events;
    append_round_events(events, head, *segment, *round, completion_of(*round));
    const std::size_t position = at - ledger.round_first[*round];
    if (position >= events.size()) return std::nullopt;
    plan.events.emplace_back(at, std::move(events[position]));
  }
  for (std::size_t at = 0; at < fresh.size(); ++at) plan.events.emplace_back(first_new + at, std::move(fresh[at]));
  // Where the rounds' events end: a silent reply event after them (below) is written over by the next keep.
  const std::size_t rounds_end = plan.event_count;
  bool silent = false;
  if (end.stopped) {
    for (auto& [at, event] : plan.events) {
      if (at == stopped_event) mark_event_stopped(event, end.error);
    }
    // A turn stopped (or kept as cut off) before it said anything says so in an event of its own.
    if (!stopped_event) {
      Json stopped = silent_reply_event(head, total, plan.completed_at);
      mark_event_stopped(stopped, end.error);
      plan.events.emplace_back(plan.event_count, std::move(stopped));
      plan.event_count += 1;
      silent = true;
    }
  } else if (const auto reason = failure_reason(end)) {
    // A failed turn's last assistant event (written again above when it was kept before) keeps the
    // failure; a turn that failed before it said anything gets an event of its own after the rest.
    bool marked = false;
    for (auto& [at, event] : plan.events) {
      if (stopped_event && at == *stopped_event) {
        mark_event_failed(event, *reason);
        marked = true;
      }
    }
    if (!marked && !stopped_event) {
      Json failed = silent_reply_event(head, total, plan.completed_at);
      mark_event_failed(failed, *reason);
      plan.events.emplace_back(plan.event_count, std::move(failed));
      plan.event_count += 1;
      silent = true;
    }
  }

  for (std::size_t at = 0; at < first_new; ++at) plan.tool_count += ledger.events[at].tool_call ? 1 : 0;
  for (const TurnKeepLedger::Event& fact : facts) plan.tool_count += fact.tool_call ? 1 : 0;
  if (silent) facts.push_back(TurnKeepLedger::Event{true, false});

  TurnKeepLedger& after = plan.after;
  after.stored = true;
  after.settled_rounds = source.round_count;
  after.round_first.assign(ledger.round_first.begin(), ledger.round_first.begin() + static_cast<std::ptrdiff_t>(settled));
  for (std::size_t round = settled; round < source.round_count; ++round) after.round_first.push_back(fresh_first[round - settled]);
  after.round_first.push_back(streamed != nullptr ? fresh_first.back() : rounds_end);
  after.events.assign(ledger.events.begin(), ledger.events.begin() + static_cast<std::ptrdiff_t>(first_new));
  after.events.insert(after.events.end(), facts.begin(), facts.end());
  after.spoken.assign(ledger.spoken.begin(), ledger.spoken.begin() + static_cast<std::ptrdiff_t>(settled));
  for (std::size_t round = settled; round < source.round_count; ++round)
    after.spoken.push_back(!round_of(source, streamed, round)->content.empty());
  after.closing_event = closing_event;
  if (end.stopped) after.stopped_event = stopped_event;
  return plan;
}

// How a kept record says the turn ended: cut off with the error, should the process end now, by a turn
// that still runs.
TurnEndMetadata kept_end(const std::string& error) {
  TurnEndMetadata end = turn_end_metadata("cancelled", error);
  end.live = true;
  return end;
}

Json kept_record(const TurnSnapshotState& head, const std::string& error, std::string completed_at,
                 std::vector<Json> events) {
  return turn_record_of(head, kept_end(error), std::move(completed_at), std::move(events), {});
}

// The plan as one whole record over the stored turn.
bool store_whole(brain::HistoryStore& store, const TurnSnapshotState& head, const std::string& error, KeepPlan& plan) {
  std::vector<Json> events;
  events.reserve(plan.events.size());
  for (auto& [at, event] : plan.events) events.push_back(std::move(event));
  const Json record = kept_record(head, error, std::move(plan.completed_at), std::move(events));
  // The first whole record holds the user's message: its queued entry leaves the chat's queue with it.
  return brain::upsert_brain_turn(store, head.thread_id, record, nullptr, head.queued_send_key.value_or(std::string()))
      .ok();
}

}  // namespace

TurnKeepSource take_turn_keep_source(const TurnSnapshotState& state, const TurnKeepLedger& ledger) {
  TurnKeepSource source;
  TurnSnapshotState& head = source.head;
  head.turn_id = state.turn_id;
  head.thread_id = state.thread_id;
  head.user_text = state.user_text;
  head.started_at = state.started_at;
  head.model = state.model;
  head.workspace_root = state.workspace_root;
  head.model_content = state.model_content;
  head.images = state.images;
  head.queued_send_key = state.queued_send_key;
  head.usage = state.usage;
  head.tool_count = state.tool_count;
  head.first_round = state.first_round;
  head.origin = state.origin;
  head.running_paint_ids = state.running_paint_ids;
  source.round_count = state.segments.size();

  std::set<std::size_t> wanted;
  const std::size_t from = ledger.stored ? std::min(ledger.settled_rounds, state.segments.size()) : 0;
  if (ledger.stored) {
    for (const auto& event : {ledger.closing_event, ledger.stopped_event, last_settled_assistant(ledger)}) {
      if (auto round = settled_round_of(ledger, event)) wanted.insert(*round);
    }
    if (auto round = last_spoken_settled(ledger)) wanted.insert(*round);
  }
  for (std::size_t round : wanted) {
    if (round < from) source.rounds.emplace_back(round, state.segments[round]);
  }
  for (std::size_t round = from; round < state.segments.size(); ++round)
    source.rounds.emplace_back(round, state.segments[round]);
  return source;
}

bool keep_turn_rows(const TurnStoreAccess& access, const TurnKeepSource& source, const std::string& text,
                    const std::string& reasoning, const std::string& error, TurnKeepLedger& ledger,
                    const TurnSnapshotState* state) {
  return keep_turn_rows(access, source, AssistantSegment{text, reasoning, {}}, error, ledger, state);
}

bool keep_turn_rows(const TurnStoreAccess& access, const TurnKeepSource& source, const AssistantSegment& open,
                    const std::string& error, TurnKeepLedger& ledger, const TurnSnapshotState* state) {
  // The source as it came, or a copy of it under its id trimmed when white space came about the id.
  std::optional<TurnKeepSource> retitled;
  if (const std::string turn_id = trimmed(source.head.turn_id); turn_id != source.head.turn_id) {
    retitled = source;
    retitled->head.turn_id = turn_id;
  }
  const TurnKeepSource& planned = retitled ? *retitled : source;
  if (planned.head.turn_id.empty()) return false;
  auto db_path = paths::workspace_history_db_path(access.app, planned.head.workspace_root);
  if (!db_path.ok()) return false;
  auto store = access.stores.open(*db_path);
  if (!store.ok()) return false;

  std::optional<AssistantSegment> streamed;
  if (!trim_white_space(open.content).empty() || !open.tool_events.empty()) streamed = open;
  const AssistantSegment* streaming = streamed ? &*streamed : nullptr;

  if (ledger.stored) {
    if (std::optional<KeepPlan> plan = plan_keep(planned, ledger, streaming, kept_end(error))) {
      const Json record = kept_record(planned.head, error, plan->completed_at, {});
      brain::KeptTurnRows rows;
      rows.turn = &record;
      rows.tool_count = plan->tool_count;
      rows.stored_events = static_cast<std::int64_t>(ledger.events.size());
      rows.event_count = static_cast<std::int64_t>(plan->event_count);
      for (auto& [at, event] : plan->events) rows.events.emplace_back(static_cast<std::int64_t>(at), std::move(event));
      auto kept = brain::keep_brain_turn_rows(**store, planned.head.thread_id, rows);
      if (!kept.ok()) return false;
      if (*kept) {
        ledger = std::move(plan->after);
        return true;
      }
    }
    // The thread no longer holds what the ledger says, or the source cannot say what changed: the turn is
    // stored whole, from every round of the turn when it is at hand, else from the next source (which has them).
    ledger = TurnKeepLedger{};
  }
  std::optional<TurnKeepSource> every_round;
  if (planned.rounds.size() != planned.round_count) {
    if (state == nullptr) return false;
    every_round = TurnKeepSource{planned.head, 0, take_turn_keep_source(*state, ledger).rounds};
    every_round->round_count = every_round->rounds.size();
  }
  std::optional<KeepPlan> plan =
      plan_keep(every_round ? *every_round : planned, fresh_ledger(), streaming, kept_end(error));
  if (!plan) return false;
  TurnKeepLedger after = std::move(plan->after);
  if (!store_whole(**store, planned.head, error, *plan)) return false;
  ledger = std::move(after);
  return true;
}

bool finish_turn_rows(const TurnStoreAccess& access, TurnSnapshotState& state, const TurnEndMetadata& end,
                      TurnKeepLedger& ledger) {
  if (!ledger.stored || trim_white_space(state.turn_id).empty()) return false;
  const TurnKeepLedger open = with_last_round_open(ledger);
  TurnKeepSource source = take_turn_keep_source(state, open);
  source.head.turn_id = trimmed(source.head.turn_id);
  auto db_path = paths::workspace_history_db_path(access.app, source.head.workspace_root);
  if (!db_path.ok()) return false;
  auto store = access.stores.open(*db_path);
  if (!store.ok()) return false;
  std::optional<KeepPlan> plan = plan_keep(source, open, nullptr, end);
  if (!plan) return false;
  const Json record = turn_record_of(source.head, end, plan->completed_at, {}, {});
  Json traces(std::move(state.model_call_traces));
  brain::KeptTurnRows rows;
  rows.turn = &record;
  rows.tool_count = plan->tool_count;
  rows.stored_events = static_cast<std::int64_t>(ledger.events.size());
  rows.event_count = static_cast<std::int64_t>(plan->event_count);
  for (auto& [at, event] : plan->events) rows.events.emplace_back(static_cast<std::int64_t>(at), std::move(event));
  rows.traces = &traces;
  rows.sent = &state.sent_message_texts;
  auto finished = brain::keep_brain_turn_rows(**store, source.head.thread_id, rows);
  if (!finished.ok() || !*finished) {
    state.model_call_traces = std::move(traces.get_ref<Json::array_t&>());
    return false;
  }
  ledger = TurnKeepLedger{};
  return true;
}

}  // namespace quorvex::turn
