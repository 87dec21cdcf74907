#include "lanes/lane_journal.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

#include "lanes/lane_checks.h"
#include "records/record_json.h"
#include "support/json.h"

namespace quorvex::lanes {
namespace {

std::string sum_text(std::uint64_t sum) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, sum);
  return text;
}

// One journal line read into a change; nothing for a line that does not read.
std::optional<LaneChange> read_change(std::string_view line) {
  auto parsed = parse_json(line);
  if (!parsed.ok() || !parsed->is_object()) return std::nullopt;
  const std::string op = string_member(*parsed, "op");
  LaneChange change;
  if (op == "seat" || op == "unseat") {
    change.kind = op == "seat" ? LaneChange::Kind::Seat : LaneChange::Kind::Unseat;
    change.window = string_member(*parsed, "window");
    change.chat_id = string_member(*parsed, "chatId");
    if (change.window.empty() || change.chat_id.empty()) return std::nullopt;
    return change;
  }
  if (op == "unbind") {
    change.kind = LaneChange::Kind::Unbind;
    change.chat_id = string_member(*parsed, "chatId");
    if (change.chat_id.empty()) return std::nullopt;
    return change;
  }
  if (op == "bind") {
    const Json* binding = find_member(*parsed, "binding");
    if (binding == nullptr) return std::nullopt;
    auto read = records::read_from_value<records::ChatBinding>(*binding);
    if (!read.ok()) return std::nullopt;
    change.kind = LaneChange::Kind::Bind;
    change.binding = std::move(read).value();
    change.chat_id = change.binding.chat_id;
    return change;
  }
  return std::nullopt;
}

void apply_change(LaneChange change, PersistedLanes& lanes) {
  switch (change.kind) {
    case LaneChange::Kind::Seat:
      lanes.seated_side[change.window].insert(std::move(change.chat_id));
      return;
    case LaneChange::Kind::Unseat:
      if (const auto it = lanes.seated_side.find(change.window); it != lanes.seated_side.end()) {
        it->second.erase(change.chat_id);
        if (it->second.empty()) lanes.seated_side.erase(it);
      }
      return;
    case LaneChange::Kind::Bind:
      // The file's own reading keeps no binding without a chat or a main folder.
      if (is_blank_text(change.binding.chat_id) || is_blank_text(change.binding.main.folder)) return;
      lanes.bindings.insert_or_assign(change.chat_id, std::move(change.binding));
      return;
    case LaneChange::Kind::Unbind:
      lanes.bindings.erase(change.chat_id);
      return;
  }
}

}  // namespace

void record_lane_change(ChatLaneState& lanes, LaneChange change) {
  if (change.kind == LaneChange::Kind::Bind) remember_written_folders(lanes, change.binding);
  auto pending = lanes.pending.lock();
  if (!pending.ok()) return;  // the next write finds the record poisoned and writes the file whole
  (*pending)->changes.push_back(std::move(change));
}

void record_whole_lane_change(ChatLaneState& lanes) {
  if (auto pending = lanes.pending.lock(); pending.ok()) (*pending)->whole = true;
}

PendingLaneChanges take_pending_lane_changes(ChatLaneState& lanes) {
  auto pending = lanes.pending.lock();
  if (!pending.ok()) return PendingLaneChanges{{}, true};
  return std::exchange(**pending, PendingLaneChanges{});
}

std::filesystem::path lane_journal_path(const std::filesystem::path& bindings) {
  return bindings.parent_path() / (bindings.stem().string() + ".journal");
}

std::uint64_t lane_text_sum(std::string_view text) {
  std::uint64_t sum = 0xcbf29ce484222325ull;
  for (const char c : text) {
    sum ^= static_cast<unsigned char>(c);
    sum *= 0x100000001b3ull;
  }
  return sum;
}

std::string lane_journal_header(std::size_t bytes, std::uint64_t sum) {
  return "{\"journalOf\":{\"bytes\":" + std::to_string(bytes) + ",\"sum\":\"" + sum_text(sum) + "\"}}\n";
}

Result<std::string> lane_journal_line(const LaneChange& change) {
  OrderedJson line = OrderedJson::object();
  switch (change.kind) {
    case LaneChange::Kind::Seat:
    case LaneChange::Kind::Unseat:
      line["op"] = change.kind == LaneChange::Kind::Seat ? "seat" : "unseat";
      line["window"] = change.window;
      line["chatId"] = change.chat_id;
      break;
    case LaneChange::Kind::Bind:
      line["op"] = "bind";
      line["binding"] = to_json(change.binding);
      break;
    case LaneChange::Kind::Unbind:
      line["op"] = "unbind";
      line["chatId"] = change.chat_id;
      break;
  }
  auto text = to_json_text(line);
  if (!text.ok()) return Err(text.error());
  return std::move(text).value() + "\n";
}

std::size_t apply_lane_journal(std::string_view base_text, std::string_view journal_text, PersistedLanes& lanes) {
  const std::size_t header_end = journal_text.find('\n');
  if (header_end == std::string_view::npos) return 0;
  if (journal_text.substr(0, header_end + 1) != lane_journal_header(base_text.size(), lane_text_sum(base_text))) {
    return 0;  // the journal of an earlier file: its changes are in this one
  }
  std::size_t applied = 0;
  for (std::size_t start = header_end + 1; start < journal_text.size();) {
    const std::size_t end = journal_text.find('\n', start);
    if (end == std::string_view::npos) break;  // a line whose write was cut short
    auto change = read_change(journal_text.substr(start, end - start));
    if (!change) break;
    apply_change(std::move(*change), lanes);
    ++applied;
    start = end + 1;
  }
  return applied;
}

}  // namespace quorvex::lanes
