#include "state/chat_lane_persist.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/data_dirs.h"
#include "lanes/lane_checks.h"
#include "support/text.h"
#include "support/uuid.h"

namespace quorvex::state {
namespace {

// Fields of a record given as an object (by key) or as an array (by position).
class RecordFields {
 public:
  RecordFields(const Json& value, std::vector<std::string> keys) : value_(value), keys_(std::move(keys)) {}
  // The field's value, or nullptr when absent.
  const Json* get(std::size_t index) const {
    if (value_.is_array()) return index < value_.size() ? &value_[index] : nullptr;
    const auto it = value_.find(keys_[index]);
    return it == value_.end() ? nullptr : &*it;
  }

 private:
  const Json& value_;
  std::vector<std::string> keys_;
};

Result<std::string> read_string(const Json* value, const char* key) {
  if (value == nullptr) return Err(std::string("missing field `") + key + "`");
  if (!value->is_string()) return Err(std::string("invalid type for `") + key + "`, expected a string");
  return value->get<std::string>();
}

Result<BoundFolder> read_bound_folder(const Json& value) {
  if (value.is_array() && value.size() != 2) return Err("invalid length, expected struct BoundFolder with 2 elements");
  if (!value.is_object() && !value.is_array()) return Err("invalid type, expected struct BoundFolder");
  RecordFields fields(value, {"folder", "isWritable"});
  auto folder = read_string(fields.get(0), "folder");
  if (!folder.ok()) return Err(folder.error());
  const Json* writable = fields.get(1);
  if (writable == nullptr) return Err("missing field `isWritable`");
  if (!writable->is_boolean()) return Err("invalid type for `isWritable`, expected a boolean");
  return BoundFolder{std::move(folder).value(), writable->get<bool>()};
}

Result<ChatBinding> read_chat_binding(const Json& value) {
  if (value.is_array() && value.size() != 3) return Err("invalid length, expected struct ChatBinding with 3 elements");
  if (!value.is_object() && !value.is_array()) return Err("invalid type, expected struct ChatBinding");
  RecordFields fields(value, {"chatId", "main", "attached"});
  auto chat_id = read_string(fields.get(0), "chatId");
  if (!chat_id.ok()) return Err(chat_id.error());
  const Json* main = fields.get(1);
  if (main == nullptr) return Err("missing field `main`");
  auto main_folder = read_bound_folder(*main);
  if (!main_folder.ok()) return Err(main_folder.error());
  const Json* attached = fields.get(2);
  if (attached == nullptr) return Err("missing field `attached`");
  if (!attached->is_array()) return Err("invalid type for `attached`, expected a sequence");
  ChatBinding binding{std::move(chat_id).value(), std::move(main_folder).value(), {}};
  for (const auto& item : *attached) {
    auto folder = read_bound_folder(item);
    if (!folder.ok()) return Err(folder.error());
    binding.attached.push_back(std::move(folder).value());
  }
  return binding;
}

Result<std::vector<std::string>> read_id_list(const Json& value, bool allow_single) {
  if (allow_single && value.is_string()) return std::vector<std::string>{value.get<std::string>()};
  if (!value.is_array()) return Err("invalid type, expected a sequence");
  std::vector<std::string> ids;
  for (const auto& item : value) {
    if (!item.is_string()) return Err("invalid type, expected a string");
    ids.push_back(item.get<std::string>());
  }
  return ids;
}

Result<WindowLayout> layout_from_name(const std::string& name) {
  if (name == "classic") return WindowLayout::Classic;
  if (name == "columns") return WindowLayout::Columns;
  return Err("unknown variant `" + name + "`, expected `classic` or `columns`");
}

// "classic" or "columns", or the one-key object form {"columns": null}.
Result<WindowLayout> read_layout(const Json& value) {
  if (value.is_string()) return layout_from_name(value.get<std::string>());
  if (value.is_object() && value.size() == 1 && value.begin().value().is_null()) {
    return layout_from_name(value.begin().key());
  }
  return Err("invalid type, expected enum WindowLayout");
}

// Whether any object of the (well-formed) JSON text names a member twice; the
// document parser keeps only the last one, so this is checked on its own.
class DuplicateKeyFinder : public nlohmann::json_sax<Json> {
 public:
  bool found = false;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override {
    keys_.emplace_back();
    return true;
  }
  bool key(string_t& name) override {
    if (!keys_.back().insert(name).second) found = true;
    return !found;
  }
  bool end_object() override {
    keys_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  std::vector<std::set<std::string>> keys_;
};

bool has_duplicate_keys(std::string_view text) {
  DuplicateKeyFinder finder;
  Json::sax_parse(text.begin(), text.end(), &finder, nlohmann::detail::input_format_t::json, false);
  return finder.found;
}

template <class Reader>
Status read_window_map(const Json* value, Reader&& read_entry) {
  if (value == nullptr) return {};
  if (!value->is_object()) return Err("invalid type, expected a map");
  for (auto it = value->begin(); it != value->end(); ++it) {
    Status status = read_entry(it.key(), it.value());
    if (!status.ok()) return status;
  }
  return {};
}

}  // namespace

Result<std::filesystem::path> chat_lane_bindings_path() {
  auto data = app::app_data_dir();
  if (!data.ok()) return Err(data.error());
  const std::filesystem::path folder = *data / "ChatLanes";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return Err(error.message());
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

Status write_file_atomically(const std::filesystem::path& path, std::string_view text) {
  const std::filesystem::path temp =
      path.parent_path() / ("." + path.filename().string() + "." + new_uuid_v4() + ".tmp");
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return Err(std::strerror(errno));
  auto fail = [&](int code) -> Status {
    ::close(fd);
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return Err(std::strerror(code));
  };
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return fail(errno);
  if (::close(fd) != 0) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return Err(std::strerror(errno));
  }
  std::error_code error;
  std::filesystem::rename(temp, path, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return Err(error.message());
  }
  // Make the rename itself durable; a failure here leaves a complete file either way.
  const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

PersistedLanes lane_snapshot(ChatLaneState& lanes) {
  PersistedLanes copy;
  if (auto guard = lanes.bindings.lock(); guard.ok()) copy.bindings = **guard;
  if (auto guard = lanes.seated_side.lock(); guard.ok()) copy.seated_side = **guard;
  if (auto guard = lanes.layouts.lock(); guard.ok()) copy.layouts = **guard;
  if (auto guard = lanes.columns.lock(); guard.ok()) copy.columns = **guard;
  return copy;
}

Status persist_lane_snapshot_to(ChatLaneState& lanes, const std::filesystem::path& path) {
  // The snapshot is taken after this writer got its turn: a change made before
  // any later writer's snapshot is in that writer's file.
  std::lock_guard<std::mutex> writer(lanes.persist_writer);
  auto text = lane_snapshot_text(lane_snapshot(lanes));
  if (!text.ok()) return Err(text.error());
  return write_file_atomically(path, *text);
}

void persist_lane_snapshot(ChatLaneState& lanes) {
  auto path = chat_lane_bindings_path();
  if (!path.ok()) return;
  (void)persist_lane_snapshot_to(lanes, *path);
}

Result<PersistedLanes> parse_persisted_lanes(std::string_view text) {
  auto parsed = parse_json(text);
  if (!parsed.ok()) return Err(parsed.error());
  if (has_duplicate_keys(text)) return Err("duplicate field in the bindings file");
  const Json& root = *parsed;
  if (root.is_array() && (root.empty() || root.size() > 4)) {
    return Err("invalid length, expected struct PersistFile with 4 elements");
  }
  if (!root.is_object() && !root.is_array()) return Err("invalid type, expected struct PersistFile");
  RecordFields fields(root, {"bindings", "seatedSideByWindow", "layoutByWindow", "columnsByWindow"});

  PersistedLanes lanes;
  const Json* bindings = fields.get(0);
  if (bindings == nullptr) return Err("missing field `bindings`");
  if (!bindings->is_array()) return Err("invalid type for `bindings`, expected a sequence");
  for (const auto& item : *bindings) {
    auto binding = read_chat_binding(item);
    if (!binding.ok()) return Err(binding.error());
    if (lanes::is_blank_text(binding->chat_id) || lanes::is_blank_text(binding->main.folder)) continue;
    std::string key = binding->chat_id;
    lanes.bindings.insert_or_assign(std::move(key), std::move(binding).value());
  }

  Status seated = read_window_map(fields.get(1), [&](const std::string& label, const Json& value) -> Status {
    auto ids = read_id_list(value, true);
    if (!ids.ok()) return Err(ids.error());
    std::set<std::string> chats;
    for (const auto& id : *ids) {
      std::string trimmed = quorvex::trimmed(id);
      if (!trimmed.empty()) chats.insert(std::move(trimmed));
    }
    if (lanes::is_blank_text(label) || chats.empty()) {
      lanes.seated_side.erase(label);
    } else {
      lanes.seated_side.insert_or_assign(label, std::move(chats));
    }
    return {};
  });
  if (!seated.ok()) return Err(seated.error());

  Status layouts = read_window_map(fields.get(2), [&](const std::string& label, const Json& value) -> Status {
    auto layout = read_layout(value);
    if (!layout.ok()) return Err(layout.error());
    if (lanes::is_blank_text(label) || *layout == WindowLayout::Classic) {
      lanes.layouts.erase(label);
    } else {
      lanes.layouts.insert_or_assign(label, *layout);
    }
    return {};
  });
  if (!layouts.ok()) return Err(layouts.error());

  Status columns = read_window_map(fields.get(3), [&](const std::string& label, const Json& value) -> Status {
    auto ids = read_id_list(value, false);
    if (!ids.ok()) return Err(ids.error());
    auto chats = lanes::normalize_column_chats(*ids);
    if (lanes::is_blank_text(label) || chats.empty()) {
      lanes.columns.erase(label);
    } else {
      lanes.columns.insert_or_assign(label, std::move(chats));
    }
    return {};
  });
  if (!columns.ok()) return Err(columns.error());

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

PersistedLanes load_chat_lane_state() {
  auto path = chat_lane_bindings_path();
  if (!path.ok()) return {};
  std::ifstream in(*path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return {};
  auto lanes = parse_persisted_lanes(text.str());
  if (!lanes.ok()) return {};
  return std::move(lanes).value();
}

}  // namespace quorvex::state
