#include "lanes/chat_lane_persist.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

#include "lanes/lane_checks.h"
#include "lanes/lane_journal.h"
#include "records/chat_lane_records.h"
#include "records/record_json.h"
#include "support/diag.h"
#include "support/files.h"
#include "support/private_files.h"
#include "support/text.h"
#include "support/time.h"

namespace quorvex::lanes {
namespace {

// The seated side chats of one window: a list of ids, or one id on its own.
struct SideChatIds {
  std::vector<std::string> ids;
};

// The bindings file as stored. The array form lists the fields in this order.
struct LaneFile {
  std::vector<records::ChatBinding> bindings;
  std::map<std::string, SideChatIds> seated_side;           // "seatedSideByWindow"
  std::map<std::string, WindowLayout> layouts;              // "layoutByWindow"
  std::map<std::string, std::vector<std::string>> columns;  // "columnsByWindow"
};

}  // namespace

// "classic" or "columns" (also the one-key object form {"columns": null}).
static const records::EnumDescription<WindowLayout>& describe(records::Tag<WindowLayout>) {
  static const records::EnumDescription<WindowLayout> description(
      "WindowLayout", {{WindowLayout::Classic, "classic"}, {WindowLayout::Columns, "columns"}});
  return description;
}

namespace {

const records::RecordDescription<LaneFile>& describe(records::Tag<LaneFile>) {
  static const auto description = records::RecordDescription<LaneFile>("PersistFile")
                                      .required("bindings", &LaneFile::bindings)
                                      .defaulted("seatedSideByWindow", &LaneFile::seated_side)
                                      .defaulted("layoutByWindow", &LaneFile::layouts)
                                      .defaulted("columnsByWindow", &LaneFile::columns);
  return description;
}

}  // namespace
}  // namespace quorvex::lanes

namespace quorvex::records {

template <>
struct Codec<lanes::SideChatIds> {
  static ReadStatus read(Deserializer& from, lanes::SideChatIds& out) {
    Scalar found;
    RECORDS_TRY(from.scalar(found));
    if (found.kind == Scalar::Kind::kString) {
      out.ids = {std::move(found.text)};
      return {};
    }
    if (found.kind == Scalar::Kind::kArray) return Codec<std::vector<std::string>>::read(from, out.ids);
    return from.locate(invalid_type(describe_scalar(found), "a string or a sequence"));
  }
  static void write(JsonWriter& writer, const lanes::SideChatIds& value) {
    Codec<std::vector<std::string>>::write(writer, value.ids);
  }
  static Json to_value(const lanes::SideChatIds& value) {
    return Codec<std::vector<std::string>>::to_value(value.ids);
  }
};

}  // namespace quorvex::records

namespace quorvex::lanes {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kNotesShown = 5;  // unreadable entries named on standard error

BoundFolder bound_folder_of(records::BoundFolder folder) {
  return BoundFolder{std::move(folder.folder), folder.is_writable};
}

ChatBinding chat_binding_of(records::ChatBinding record) {
  ChatBinding binding{std::move(record.chat_id), bound_folder_of(std::move(record.main)), {}};
  for (auto& folder : record.attached) binding.attached.push_back(bound_folder_of(std::move(folder)));
  return binding;
}

// The lane state a read file gives, with the lane invariants applied.
PersistedLanes lanes_of(LaneFile file) {
  PersistedLanes lanes;
  for (auto& record : file.bindings) {
    if (lanes::is_blank_text(record.chat_id) || lanes::is_blank_text(record.main.folder)) continue;
    std::string key = record.chat_id;
    lanes.bindings.insert_or_assign(std::move(key), chat_binding_of(std::move(record)));
  }
  for (auto& [label, side] : file.seated_side) {
    std::set<std::string> chats;
    for (const auto& id : side.ids) {
      std::string chat = trimmed(id);
      if (!chat.empty()) chats.insert(std::move(chat));
    }
    if (!lanes::is_blank_text(label) && !chats.empty()) {
      lanes.seated_side.insert_or_assign(label, std::move(chats));
    }
  }
  for (const auto& [label, layout] : file.layouts) {
    if (!lanes::is_blank_text(label) && layout == WindowLayout::Columns) {
      lanes.layouts.insert_or_assign(label, layout);
    }
  }
  for (const auto& [label, ids] : file.columns) {
    auto chats = lanes::normalize_column_chats(ids);
    if (!lanes::is_blank_text(label) && !chats.empty()) {
      lanes.columns.insert_or_assign(label, std::move(chats));
    }
  }
  // Split view is restored only for windows with at least two columns.
  for (auto it = lanes.layouts.begin(); it != lanes.layouts.end();) {
    const auto found = lanes.columns.find(it->first);
    if (found == lanes.columns.end() || found->second.size() < 2) {
      lanes.columns.erase(it->first);
      it = lanes.layouts.erase(it);
    } else {
      ++it;
    }
  }
  return lanes;
}

// Reads each entry of one window map that reads; notes the others.
template <class V>
void read_window_entries(const Json* section, const char* key, std::map<std::string, V>& out,
                         std::vector<std::string>& left_out) {
  if (section == nullptr) return;
  if (!section->is_object()) {
    left_out.push_back(std::string("`") + key + "`: invalid type: " + records::describe_json(*section) +
                       ", expected a map");
    return;
  }
  for (auto it = section->begin(); it != section->end(); ++it) {
    auto value = records::read_from_value<V>(it.value());
    if (value.ok()) {
      out.insert_or_assign(it.key(), std::move(value).value());
    } else {
      left_out.push_back(std::string("`") + key + "` of window \"" + it.key() + "\": " + value.error());
    }
  }
}

// The file read entry by entry from its parsed value.
LaneFile read_entries(const Json& root, std::vector<std::string>& left_out) {
  LaneFile file;
  if (!root.is_object() && !root.is_array()) {
    left_out.push_back("the file: invalid type: " + records::describe_json(root) +
                       ", expected struct PersistFile");
    return file;
  }
  const auto& keys = describe(records::Tag<LaneFile>{}).keys();
  auto section = [&](std::size_t index) -> const Json* {
    if (root.is_array()) return index < root.size() ? &root[index] : nullptr;
    const auto found = root.find(keys[index]);
    return found == root.end() ? nullptr : &*found;
  };
  if (root.is_array() && root.size() > keys.size()) {
    left_out.push_back("the file: " + std::to_string(root.size() - keys.size()) +
                       " elements past `columnsByWindow`");
  }

  const Json* bindings = section(0);
  if (bindings == nullptr) {
    left_out.push_back("`bindings`: missing");
  } else if (!bindings->is_array()) {
    left_out.push_back("`bindings`: invalid type: " + records::describe_json(*bindings) +
                       ", expected a sequence");
  } else {
    for (std::size_t i = 0; i < bindings->size(); ++i) {
      auto binding = records::read_from_value<records::ChatBinding>((*bindings)[i]);
      if (binding.ok()) {
        file.bindings.push_back(std::move(binding).value());
      } else {
        left_out.push_back("bindings[" + std::to_string(i) + "]: " + binding.error());
      }
    }
  }
  read_window_entries(section(1), "seatedSideByWindow", file.seated_side, left_out);
  read_window_entries(section(2), "layoutByWindow", file.layouts, left_out);
  read_window_entries(section(3), "columnsByWindow", file.columns, left_out);
  return file;
}

std::string joined_notes(const std::vector<std::string>& notes) {
  std::string text;
  for (std::size_t i = 0; i < notes.size() && i < kNotesShown; ++i) {
    if (i > 0) text += "; ";
    text += notes[i];
  }
  if (notes.size() > kNotesShown) text += "; and " + std::to_string(notes.size() - kNotesShown) + " more";
  return text;
}

// Keeps the file as it was found beside it, under a name no write of the bindings file touches.
Result<fs::path> keep_copy(const fs::path& path, std::string_view bytes) {
  const std::string stem = path.stem().string() + ".unreadable-" + std::to_string(now_epoch_millis());
  for (int attempt = 1;; ++attempt) {
    const std::string suffix = attempt == 1 ? std::string() : "-" + std::to_string(attempt);
    const fs::path copy = path.parent_path() / (stem + suffix + ".json");
    Status made = create_file_exclusive(copy, bytes, kPrivateFileMode);
    if (made.ok()) return copy;
    if (made.error_kind() != ErrorKind::kAlreadyExists || attempt >= 100) return Err(made);
  }
}

std::string copy_note(const fs::path& path, std::string_view bytes) {
  auto copy = keep_copy(path, bytes);
  if (!copy.ok()) return "A copy of it could not be kept (" + copy.error() + ").";
  return "The file as found is kept as " + copy->string() + ".";
}

// The changes of the journal beside the file, when it follows the file's text.
void apply_journal_beside(const fs::path& path, std::string_view text, PersistedLanes& lanes) {
  const fs::path journal = lane_journal_path(path);
  std::error_code missing;
  if (!fs::exists(journal, missing)) return;
  (void)tighten_private_file(journal);
  std::ifstream in(journal, std::ios::binary);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();
  if (!in || in.bad()) {
    diag::line(diag::kDesktop, "chat lanes: could not read " + journal.string() + " (" + std::strerror(errno) +
                                   "); starting with the bindings file as it is.");
    return;
  }
  (void)apply_lane_journal(text, bytes.str(), lanes);
}

}  // namespace

Result<fs::path> chat_lane_bindings_path(const ports::AppPaths& paths) {
  auto data = ports::known_folder(paths.data);
  if (!data.ok()) return Err(data.error());
  const fs::path folder = *data / "ChatLanes";
  if (Status made = ensure_private_folder(folder); !made.ok()) return Err(folder.string() + ": " + made.error());
  return folder / "bindings.json";
}

Result<std::string> lane_snapshot_text(const PersistedLanes& lanes) {
  OrderedJson root = OrderedJson::object();
  OrderedJson bindings = OrderedJson::array();
  for (const auto& [key, binding] : lanes.bindings) bindings.push_back(to_json(binding));
  root["bindings"] = std::move(bindings);

  OrderedJson seated = OrderedJson::object();
  for (const auto& [label, chats] : lanes.seated_side) {
    if (lanes::is_blank_text(label) || chats.empty()) continue;
    seated[label] = std::vector<std::string>(chats.begin(), chats.end());  // a std::set is sorted
  }
  root["seatedSideByWindow"] = std::move(seated);

  OrderedJson layouts = OrderedJson::object();
  for (const auto& [label, layout] : lanes.layouts) {
    if (lanes::is_blank_text(label) || layout != WindowLayout::Columns) continue;
    const auto found = lanes.columns.find(label);
    if (found == lanes.columns.end() || lanes::normalize_column_chats(found->second).size() < 2) continue;
    layouts[label] = "columns";
  }
  root["layoutByWindow"] = std::move(layouts);

  OrderedJson columns = OrderedJson::object();
  for (const auto& [label, chats] : lanes.columns) {
    if (lanes::is_blank_text(label)) continue;
    auto normalized = lanes::normalize_column_chats(chats);
    if (!normalized.empty()) columns[label] = std::move(normalized);
  }
  root["columnsByWindow"] = std::move(columns);
  return to_pretty_json_text(root);
}

PersistedLanes lane_snapshot(ChatLaneState& lanes) {
  PersistedLanes copy;
  if (auto guard = lanes.bindings.lock(); guard.ok()) copy.bindings = **guard;
  if (auto guard = lanes.seated_side.lock(); guard.ok()) copy.seated_side = **guard;
  if (auto guard = lanes.layouts.lock(); guard.ok()) copy.layouts = **guard;
  if (auto guard = lanes.columns.lock(); guard.ok()) copy.columns = **guard;
  return copy;
}

namespace {

// Writes the file whole from the maps as they are now, then removes the journal. A crash between
// the two leaves a journal that names the text before this one (a start passes over it), or, when
// the text came out the same, one whose changes lead to the state its last line was written for.
// The mark is set only on success.
Status write_lanes_whole(ChatLaneState& lanes, const fs::path& path) {
  LaneFileMark& mark = lanes.file_mark;
  mark.known = false;
  auto text = lane_snapshot_text(lane_snapshot(lanes));
  if (!text.ok()) return Err(text.error());
  if (Status written = write_private_file(path, *text); !written.ok()) return written;
  std::error_code removed;
  std::filesystem::remove(lane_journal_path(path), removed);
  if (removed) return Err(lane_journal_path(path).string() + ": " + removed.message());
  mark = LaneFileMark{true, lane_text_sum(*text), text->size(), 0};
  return {};
}

// Appends the changes to the journal when the file is large enough to have one and the journal
// stays smaller than the file; nothing (and no write) when the file is to be written whole.
std::optional<Status> append_lane_changes(ChatLaneState& lanes, const fs::path& path,
                                          const PendingLaneChanges& batch) {
  LaneFileMark& mark = lanes.file_mark;
  if (batch.whole || !mark.known || mark.base_bytes < kJournalFromBytes) return std::nullopt;
  std::string lines;
  if (mark.journal_bytes == 0) lines = lane_journal_header(mark.base_bytes, mark.base_sum);
  for (const LaneChange& change : batch.changes) {
    auto line = lane_journal_line(change);
    if (!line.ok()) return std::nullopt;
    lines += *line;
  }
  if (mark.journal_bytes + lines.size() > mark.base_bytes) return std::nullopt;
  if (batch.changes.empty()) return Status();
  Status appended = append_private_file(lane_journal_path(path), lines);
  // After a failed append the journal may end in a part of a line: only a whole write follows it.
  if (!appended.ok()) {
    mark.known = false;
    return appended;
  }
  mark.journal_bytes += lines.size();
  return appended;
}

}  // namespace

Status write_lane_file(ChatLaneState& lanes) {
  auto path = chat_lane_bindings_path(lanes.paths);
  const PendingLaneChanges batch = take_pending_lane_changes(lanes);
  Status written = path.ok() ? Status() : Status(Err(path.error()));
  // The folders agents could write are on disk before a binding that no longer holds one is.
  if (written.ok()) written = write_written_folders(lanes);
  if (written.ok()) {
    if (auto appended = append_lane_changes(lanes, *path, batch)) {
      written = std::move(*appended);
    } else {
      written = write_lanes_whole(lanes, *path);
    }
  }
  if (written.ok()) return {};
  lanes.file_mark.known = false;
  const std::string message =
      path.ok() ? "The chat lanes could not be saved to " + path->string() + ": " + written.error()
                : "The chat lanes could not be saved: " + written.error();
  diag::line(diag::kDesktop, message);
  return Err(message);
}

Result<PersistedLanes> parse_persisted_lanes(std::string_view text) {
  auto file = records::read_from_text<LaneFile>(text);
  if (!file.ok()) return Err(file.error());
  return lanes_of(std::move(file).value());
}

LaneFileReading read_persisted_lanes(std::string_view text) {
  LaneFileReading reading;
  auto whole = records::read_from_text<LaneFile>(text);
  if (whole.ok()) {
    reading.lanes = lanes_of(std::move(whole).value());
    return reading;
  }
  auto parsed = parse_json(text);
  if (!parsed.ok()) {
    reading.is_json = false;
    reading.left_out.push_back(whole.error());
    return reading;
  }
  reading.lanes = lanes_of(read_entries(*parsed, reading.left_out));
  // The value read every entry, yet the text was refused as a whole (a repeated key, ...).
  if (reading.left_out.empty()) reading.left_out.push_back("the file: " + whole.error());
  return reading;
}

PersistedLanes load_chat_lane_state_from(const fs::path& path) {
  std::error_code missing;
  if (!fs::exists(path, missing)) return {};
  (void)tighten_private_file(path);  // an older version left it readable to others
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();
  if (!in || in.bad()) {
    diag::line(diag::kDesktop, "chat lanes: could not read " + path.string() + " (" + std::strerror(errno) +
                                   "); starting without saved chat lanes.");
    return {};
  }
  const std::string text = bytes.str();
  LaneFileReading reading = read_persisted_lanes(text);
  if (reading.left_out.empty()) {
    apply_journal_beside(path, text, reading.lanes);
    return std::move(reading.lanes);
  }

  if (!reading.is_json) {
    diag::line(diag::kDesktop, "chat lanes: " + path.string() + " is not JSON (" + reading.left_out.front() +
                                   "); starting without saved chat lanes. " + copy_note(path, text));
    return {};
  }
  diag::line(diag::kDesktop, "chat lanes: " + path.string() + " has entries that cannot be read (" +
                                 joined_notes(reading.left_out) + "); kept the " +
                                 std::to_string(reading.lanes.bindings.size()) +
                                 " bindings and the window entries that can. " + copy_note(path, text));
  return std::move(reading.lanes);
}

PersistedLanes load_chat_lane_state(const ports::AppPaths& paths) {
  auto path = chat_lane_bindings_path(paths);
  if (!path.ok()) {
    diag::line(diag::kDesktop, "chat lanes: no folder for the bindings file (" + path.error() +
                                   "); starting without saved chat lanes.");
    return {};
  }
  return load_chat_lane_state_from(*path);
}

}  // namespace quorvex::lanes
