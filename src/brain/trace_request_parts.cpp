#include "brain/trace_request_parts.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <unordered_map>
#include <utility>
#include <vector>

#include "brain/store_helpers.h"
#include "brain/trace_request_sharing.h"
#include "records/request_trace_keys.h"
#include "sqlite/row_binder.h"
#include "support/json_writer.h"

namespace quorvex::brain {
namespace {

constexpr std::array<std::string_view, 2> kRequestMembers = {"rawRequestBody", "requestBody"};
// The member whose list a sharing trace holds as a count and its own rest (trace_request_sharing.h).
constexpr std::string_view kWholeListMember = "rawRequestBody";
// Sixteen ids at sixteen per run reach 16^8 messages: the cutting never needs more levels.
constexpr int kMaxLevel = 8;

bool is_request_member(std::string_view key) {
  for (std::string_view member : kRequestMembers) {
    if (key == member) return true;
  }
  return false;
}

bool messages_as_part_ids(const Json& body) {
  const auto flag = body.find(kMessagesAsPartIds);
  return flag != body.end() && flag->is_boolean() && flag->get<bool>();
}

bool ends_run(std::string_view id, std::size_t run_size) {
  return (!id.empty() && id.back() == kTraceRunCutDigit) || run_size >= kTraceRunMaxIds;
}

}  // namespace

Status TracePartWriter::insert(const std::string& id, int level, std::string_view body) {
  if (!insert_) {
    auto prepared =
        connection_.prepare_kept("INSERT OR IGNORE INTO model_call_trace_parts (id, level, body) VALUES (?, ?, ?)");
    if (!prepared.ok()) return Err(prepared);
    insert_.emplace(std::move(prepared).value());
  }
  sqlite::RowBinder row(*insert_);
  return row.add(id).add(std::int64_t{level}).add(body).run();
}

Result<bool> TracePartWriter::stored(const std::string& id) {
  if (!exists_) {
    auto prepared = connection_.prepare_kept("SELECT 1 FROM model_call_trace_parts WHERE id = ?");
    if (!prepared.ok()) return Err(prepared);
    exists_.emplace(std::move(prepared).value());
  }
  exists_->reset();
  if (Status bound = exists_->bind(1, id); !bound.ok()) return Err(bound);
  auto row = exists_->step();
  exists_->reset();
  if (!row.ok()) return Err(row);
  return *row;
}

Result<std::string> TracePartWriter::put(int level, const std::string& body) {
  std::string id = trace_part_id(hasher_, level, body);
  if (written_.contains(id)) return id;
  if (Status st = insert(id, level, body); !st.ok()) return Err(st);
  written_.insert(id);
  return id;
}

// A stored run's parts are stored before it, so a run found in the store has all of its parts
// there: the walk goes down only where the list is new. Only the messages it meets there are
// written (their text made again), so a list costs no copy of its whole text.
Status TracePartWriter::store(const std::vector<TreePart>& tree, std::size_t index) {
  const TreePart& part = tree[index];
  if (written_.contains(part.id)) return {};
  if (part.level > 0) {
    auto found = stored(part.id);
    if (!found.ok()) return Err(found);
    if (!*found) {
      for (std::size_t child : part.children) {
        if (Status st = store(tree, child); !st.ok()) return st;
      }
    }
  }
  if (part.sent_text != nullptr) {
    if (Status st = insert(part.id, 0, *part.sent_text); !st.ok()) return st;
  } else if (part.message != nullptr) {
    auto text = to_json_text(*part.message);
    if (!text.ok()) return Err(text);
    if (Status st = insert(part.id, 0, *text); !st.ok()) return st;
  } else if (Status st = insert(part.id, part.level, part.body); !st.ok()) {
    return st;
  }
  written_.insert(part.id);
  return {};
}

// The text a message given by its part id was sent as; the text is kept by the writer's caller, not copied.
Result<const std::pmr::string*> TracePartWriter::sent_text(const Json& id) const {
  if (!id.is_string() || !is_trace_part_id(id.get_ref<const std::string&>())) {
    return Err("a model-call trace names a sent message by no part id");
  }
  if (sent_ != nullptr) {
    const auto found = sent_->find(id.get_ref<const std::string&>());
    if (found != sent_->end() && found->second != nullptr) return found->second.get();
  }
  return Err("the sent text of model-call trace part " + id.get<std::string>() + " is missing");
}

// A list's ids are cut level by level. Where the list begins as the list cut before it did (a turn's
// traces, written from the last back, each send the messages of the one before them and more), every run
// of that stretch the cut before closed by the rule is a run of this list too, with the same id, and was
// stored with its parts by then: it is taken as it is, and only the rest of the list is named again and
// cut. A message given by its part id enters the tree only where such a new run holds it.
Result<Json> TracePartWriter::put_messages(const Json& messages, bool as_part_ids) {
  constexpr std::size_t kStored = static_cast<std::size_t>(-1);  // a run taken from the cut before: stored
  constexpr std::size_t kNotPlaced = kStored - 1;                // a message given by its id, not in the tree yet
  std::vector<TreePart> tree;
  tree.reserve(messages.size() / 4 + 8);
  std::vector<std::string_view> ids;  // the ids of the level being cut
  std::vector<std::size_t> places;    // their parts' places in `tree`, or kStored, or kNotPlaced
  std::vector<std::string> named;     // the ids of messages given as objects, named here
  ids.reserve(messages.size());
  places.reserve(messages.size());
  if (!as_part_ids) named.reserve(messages.size());
  // Only the last messages of a list are looked at for the calls of the trace before.
  const std::size_t listed_from = messages.size() > kResponseCallsLookBack ? messages.size() - kResponseCallsLookBack : 0;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const Json& message = messages[i];
    const bool listed = i >= listed_from;
    if (as_part_ids) {
      if (!message.is_string() || !is_trace_part_id(message.get_ref<const std::string&>())) {
        return Err("a model-call trace names a sent message by no part id");
      }
      ids.push_back(message.get_ref<const std::string&>());
      places.push_back(kNotPlaced);
      if (listed) {
        auto text = sent_text(message);
        if (!text.ok()) return Err(text);
        listed_.push_back(ListedMessage{message.get<std::string>(), *text, nullptr});
      }
    } else {
      auto text = to_json_text(message);
      if (!text.ok()) return Err(text);
      named.push_back(trace_part_id(hasher_, 0, *text));
      tree.push_back(TreePart{0, named.back(), &message, nullptr, {}, {}});
      if (listed) listed_.push_back(ListedMessage{named.back(), nullptr, &message});
      ids.push_back(named.back());
      places.push_back(tree.size() - 1);
    }
  }
  // The message at `i` of the list, put in the tree where a new run first holds it.
  const auto place_of = [&](std::size_t i) -> Result<std::size_t> {
    if (places[i] != kNotPlaced) return places[i];
    auto text = sent_text(messages[i]);
    if (!text.ok()) return Err(text);
    tree.push_back(TreePart{0, std::string(ids[i]), nullptr, *text, {}, {}});
    places[i] = tree.size() - 1;
    return places[i];
  };
  std::vector<LevelCut> cuts;
  cuts.reserve(kMaxLevel);  // each level's ids are views of the runs of the level below
  int level = 0;
  while (ids.size() > kTraceRootIds && level < kMaxLevel) {
    static const LevelCut kNone;
    const LevelCut& before = static_cast<std::size_t>(level) < cuts_.size() ? cuts_[level] : kNone;
    LevelCut cut;
    std::size_t common = 0;
    while (common < ids.size() && common < before.id_ends.size() && before.id(common) == ids[common]) ++common;
    std::vector<std::size_t> run_places;
    std::size_t from = 0;
    for (const LevelCut::Run& run : before.runs) {
      if (run.end > common || (!run.by_rule && run.end != ids.size())) break;
      cut.runs.push_back(run);
      written_.insert(run.id);
      run_places.push_back(kStored);
      from = run.end;
    }
    std::string run;  // the compact JSON array of the run's ids (hexadecimal digits: nothing to escape)
    std::vector<std::size_t> members;
    std::size_t run_size = 0;
    for (std::size_t i = from; i < ids.size(); ++i) {
      run += run_size == 0 ? "[\"" : ",\"";
      run += ids[i];
      run += '"';
      ++run_size;
      if (level == 0) {
        auto place = place_of(i);
        if (!place.ok()) return Err(place);
        members.push_back(*place);
      } else if (places[i] != kStored) {
        members.push_back(places[i]);
      }
      const bool by_rule = ends_run(ids[i], run_size);
      if (!by_rule && i + 1 < ids.size()) continue;
      run += ']';
      std::string id = trace_part_id(hasher_, level + 1, run);
      cut.runs.push_back(LevelCut::Run{i + 1, id, by_rule});
      tree.push_back(TreePart{level + 1, std::move(id), nullptr, nullptr, std::move(run), std::move(members)});
      run_places.push_back(tree.size() - 1);
      run = std::string();
      members.clear();
      run_size = 0;
    }
    for (std::string_view id : ids) {
      cut.ids += id;
      cut.id_ends.push_back(cut.ids.size());
    }
    cuts.push_back(std::move(cut));
    ids.clear();
    for (const LevelCut::Run& made : cuts.back().runs) ids.push_back(made.id);
    places = std::move(run_places);
    ++level;
  }
  Json listed_ids = Json::array();
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (level == 0) {
      auto place = place_of(i);
      if (!place.ok()) return Err(place);
      if (Status st = store(tree, *place); !st.ok()) return Err(st);
    } else if (places[i] != kStored) {
      if (Status st = store(tree, places[i]); !st.ok()) return Err(st);
    }
    listed_ids.push_back(std::string(ids[i]));
  }
  cuts_ = std::move(cuts);
  return Json{{"level", level}, {"parts", std::move(listed_ids)}};
}

const std::string* TracePartWriter::part_holding_calls(const std::vector<ListedMessage>& listed, const Json& calls,
                                                       std::string_view calls_text) {
  constexpr std::string_view kMember = "\"tool_calls\":";
  const std::size_t tail = kMember.size() + calls_text.size() + 1;
  std::size_t looked = 0;
  for (auto at = listed.rbegin(); at != listed.rend() && looked < kResponseCallsLookBack; ++at, ++looked) {
    if (at->message != nullptr) {
      const Json& message = *at->message;
      if (message.is_object() && !message.empty() && std::prev(message.end()).key() == "tool_calls" &&
          std::prev(message.end()).value() == calls)
        return &at->id;
      continue;
    }
    const std::string_view text = *at->sent_text;
    if (text.size() <= tail || text.back() != '}') continue;
    const std::size_t from = text.size() - tail;
    if ((text[from - 1] != ',' && text[from - 1] != '{') || text.substr(from, kMember.size()) != kMember) continue;
    if (text.substr(from + kMember.size(), calls_text.size()) == calls_text) return &at->id;
  }
  return nullptr;
}

Result<SplitTrace> TracePartWriter::split(const Json& trace, const Json* whole_messages) {
  const auto listed_before = std::move(listed_);
  listed_.clear();
  // The request list of a member: its own, or for the request sent the whole list given for it.
  const auto messages_of = [&](std::string_view key, const Json& value) -> const Json* {
    if (!is_request_member(key) || !value.is_object()) return nullptr;
    if (whole_messages != nullptr && key == kWholeListMember) return whole_messages;
    const auto messages = value.find("messages");
    return messages != value.end() && messages->is_array() ? &*messages : nullptr;
  };
  bool any = false;
  if (trace.is_object()) {
    for (std::string_view member : kRequestMembers) {
      const auto found = trace.find(member);
      any = any || (found != trace.end() && messages_of(member, *found) != nullptr);
    }
  }
  if (!any) {
    auto text = to_json_text(trace);
    if (!text.ok()) return Err(text);
    SplitTrace whole;
    whole.rest_text = std::move(text).value();
    return whole;
  }

  // The rest and each head are written member by member from the trace itself, in its key order, as
  // the objects made of those members would be written. The response too, so that where its calls
  // were written is known.
  SplitTrace split;
  JsonWriter rest(TextForm::kCompact);
  const auto write_noting = [&rest](const Json& value, std::optional<TextSpan>& span) {
    const std::size_t at = rest.size();
    rest.json(value);
    span = TextSpan{at, rest.size() - at};
  };
  rest.begin_object();
  Json parts = Json::object();
  // The response's calls: named by the message part that holds them when one does, else written.
  const auto write_response_calls = [&](const Json& calls) -> Status {
    if (listed_before.empty() || !calls.is_array() || calls.empty()) {
      rest.key("toolCalls");
      write_noting(calls, split.response_tool_calls);
      return {};
    }
    JsonWriter own(TextForm::kCompact);
    own.json(calls);
    auto text = std::move(own).finish();
    if (!text.ok()) return Err(text);
    if (const std::string* part = part_holding_calls(listed_before, calls, *text)) {
      parts[std::string(kResponseCallsPart)] = *part;
      split.response_tool_calls_in_part = true;
      return {};
    }
    rest.key("toolCalls");
    const std::size_t at = rest.size();
    rest.written_value(*text);
    split.response_tool_calls = TextSpan{at, rest.size() - at};
    return {};
  };
  for (const auto& [key, value] : trace.items()) {
    const Json* messages = messages_of(key, value);
    if (messages == nullptr) {
      rest.key(key);
      if (key == "toolCalls") {
        write_noting(value, split.tool_calls);
      } else if (key == "availableTools") {
        write_noting(value, split.available_tools);
      } else if (key == "response" && value.is_object()) {
        rest.begin_object();
        for (const auto& [name, field] : value.items()) {
          if (name == "toolCalls") {
            if (Status st = write_response_calls(field); !st.ok()) return Err(st);
            continue;
          }
          rest.key(name);
          rest.json(field);
        }
        rest.end_object();
      } else {
        rest.json(value);
      }
      continue;
    }
    const bool made_whole = whole_messages != nullptr && key == kWholeListMember;
    JsonWriter head(TextForm::kCompact);
    head.begin_object();
    for (const auto& [name, field] : value.items()) {
      if (name == "messages" || name == kMessagesAsPartIds) continue;
      if (made_whole && (name == kMessagesSharedWithNext || name == kMessagesAfterShared)) continue;
      head.key(name);
      head.json(field);
    }
    head.end_object();
    auto head_text = std::move(head).finish();
    if (!head_text.ok()) return Err(head_text);
    if (last_head_id_.empty() || *head_text != last_head_text_) {
      auto head_id = put(0, *head_text);
      if (!head_id.ok()) return Err(head_id);
      last_head_id_ = std::move(head_id).value();
      last_head_text_ = std::move(head_text).value();
    }
    auto listing = put_messages(*messages, messages_as_part_ids(value));
    if (!listing.ok()) return Err(listing);
    (*listing)["head"] = last_head_id_;
    parts[key] = std::move(listing).value();
  }
  rest.end_object();
  auto rest_text = std::move(rest).finish();
  if (!rest_text.ok()) return Err(rest_text);
  auto parts_text = to_json_text(parts);
  if (!parts_text.ok()) return Err(parts_text);
  split.rest_text = std::move(rest_text).value();
  split.parts_text = std::move(parts_text).value();
  return split;
}

Result<std::string> TracePartReader::body(const std::string& id, int level) {
  if (!select_) {
    auto prepared = connection_.prepare_kept("SELECT level, body FROM model_call_trace_parts WHERE id = ?");
    if (!prepared.ok()) return Err(prepared);
    select_.emplace(std::move(prepared).value());
  }
  select_->reset();
  if (Status bound = select_->bind(1, id); !bound.ok()) return Err(bound);
  auto row = select_->step();
  if (!row.ok()) return Err(row);
  if (!*row) return Err("model-call trace part " + id + " is missing");
  if (select_->column_type(0) != sqlite::ColumnType::kInteger || select_->column_int64(0) != level ||
      select_->column_type(1) != sqlite::ColumnType::kText) {
    return Err("model-call trace part " + id + " is not of level " + std::to_string(level));
  }
  std::string text = select_->column_text(1);
  select_->reset();
  return text;
}

Status TracePartReader::append_messages(int level, const Json& ids, Json& messages) {
  if (!ids.is_array()) return Err("a model-call trace part list is not an array");
  for (const Json& id : ids) {
    if (!id.is_string()) return Err("a model-call trace part id is not a string");
    auto text = body(id.get<std::string>(), level);
    if (!text.ok()) return Err(text);
    auto value = parse_json(*text);
    if (!value.ok()) return Err(value);
    if (level == 0) {
      messages.push_back(std::move(value).value());
    } else if (Status st = append_messages(level - 1, *value, messages); !st.ok()) {
      return st;
    }
  }
  return {};
}

Status TracePartReader::join_response_calls(const Json& id, Json& trace) {
  const auto response = trace.find("response");
  if (!id.is_string() || response == trace.end() || !response->is_object()) {
    return Err("model-call trace response calls are not readable");
  }
  auto text = body(id.get<std::string>(), 0);
  if (!text.ok()) return Err(text);
  auto message = parse_json(*text);
  if (!message.ok()) return Err(message);
  const auto calls = message->is_object() ? message->find("tool_calls") : message->end();
  if (calls == message->end() || !calls->is_array()) {
    return Err("model-call trace part " + id.get<std::string>() + " holds no calls");
  }
  (*response)["toolCalls"] = std::move(*calls);
  return {};
}

Status TracePartReader::join(std::string_view parts_text, Json& trace) {
  auto parts = parse_json(parts_text);
  if (!parts.ok()) return Err(parts);
  if (!parts->is_object() || !trace.is_object()) return Err("model-call trace parts are not an object");
  for (const auto& [key, listing] : parts->items()) {
    if (key == kResponseCallsPart) {
      if (Status st = join_response_calls(listing, trace); !st.ok()) return st;
      continue;
    }
    const Json* head_id = find_member(listing, "head");
    const std::optional<std::int64_t> level = json_int64(find_member(listing, "level"));
    const Json* ids = array_member(listing, "parts");
    if (head_id == nullptr || !head_id->is_string() || !level || *level < 0 || *level > kMaxLevel || ids == nullptr) {
      return Err("model-call trace parts of " + key + " are not readable");
    }
    auto head_text = body(head_id->get<std::string>(), 0);
    if (!head_text.ok()) return Err(head_text);
    auto head = parse_json(*head_text);
    if (!head.ok()) return Err(head);
    if (!head->is_object()) return Err("model-call trace request head of " + key + " is not an object");
    Json messages = Json::array();
    if (Status st = append_messages(static_cast<int>(*level), *ids, messages); !st.ok()) return st;
    (*head)["messages"] = std::move(messages);
    trace[key] = std::move(head).value();
  }
  return {};
}

Status delete_unreferenced_trace_parts(sqlite::Connection& connection) {
  return connection.exec(
      "WITH RECURSIVE live(id) AS ("
      " SELECT node.value FROM model_call_traces AS trace, json_tree(trace.request_parts_json) AS node"
      "  WHERE trace.request_parts_json IS NOT NULL AND json_valid(trace.request_parts_json)"
      "   AND node.type = 'text'"
      " UNION"
      " SELECT entry.value FROM live"
      "  JOIN model_call_trace_parts AS part ON part.id = live.id AND part.level > 0 AND json_valid(part.body),"
      "  json_each(part.body) AS entry"
      ") "
      "DELETE FROM model_call_trace_parts WHERE id IN "
      "(SELECT id FROM model_call_trace_parts EXCEPT SELECT id FROM live)");
}

Result<std::vector<std::int64_t>> trace_part_bytes_by_last_row(
    sqlite::Connection& connection, const std::vector<std::optional<std::string>>& rows_parts) {
  auto select = connection.prepare_kept(
      "SELECT level, length(CAST(body AS BLOB)), CASE WHEN level > 0 THEN body END "
      "FROM model_call_trace_parts WHERE id = ?");
  if (!select.ok()) return Err(select);
  std::vector<std::int64_t> shares(rows_parts.size(), 0);
  std::unordered_set<std::string> seen;
  std::vector<std::string> pending;
  // Newest first: a part is the share of the first row that reaches it.
  for (std::size_t row = rows_parts.size(); row-- > 0;) {
    if (!rows_parts[row]) continue;
    auto parts = parse_json(*rows_parts[row]);
    if (!parts.ok() || !parts->is_object()) continue;  // the collection treats it as reaching nothing
    for (const auto& [key, listing] : parts->items()) {
      if (key == kResponseCallsPart && listing.is_string()) pending.push_back(listing.get<std::string>());
      if (const Json* head = find_member(listing, "head"); head != nullptr && head->is_string())
        pending.push_back(head->get<std::string>());
      if (const Json* ids = array_member(listing, "parts")) {
        for (const Json& id : *ids) {
          if (id.is_string()) pending.push_back(id.get<std::string>());
        }
      }
    }
    while (!pending.empty()) {
      std::string id = std::move(pending.back());
      pending.pop_back();
      if (!seen.insert(id).second) continue;
      select->reset();
      if (Status bound = select->bind(1, id); !bound.ok()) return Err(bound);
      auto found = select->step();
      if (!found.ok()) return Err(found);
      if (!*found) continue;
      shares[row] += select->column_int64(1);
      if (select->column_int64(0) == 0 || select->column_is_null(2)) continue;
      auto run = parse_json(select->column_text_view(2));
      if (!run.ok() || !run->is_array()) continue;
      for (const Json& child : *run) {
        if (child.is_string()) pending.push_back(child.get<std::string>());
      }
    }
  }
  return shares;
}

}  // namespace quorvex::brain
