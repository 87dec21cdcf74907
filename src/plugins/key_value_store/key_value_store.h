#pragma once
// One store file: a JSON object of key-value pairs kept in memory and
// written back to its file. Keys keep the order in which they were first set.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/json.h"
#include "support/result.h"

namespace quorvex::plugins::store {

struct StoreOptions {
  // Entries a new store starts with (the file does not exist yet), and what
  // reset() restores.
  OrderedJson defaults = OrderedJson::object();
  // Write the file after every change; otherwise only save() writes.
  bool auto_save = true;
};

// Reads {"defaults": {...}, "autoSave": bool | number} as the page passes it
// (a number means "on": every change is written at once). Unknown keys are
// ignored.
Result<StoreOptions> read_store_options(const Json& options);

class KeyValueStore {
 public:
  // Reads the file; a missing file gives a store holding the defaults (the
  // file is written on the first save). A file that is not a JSON object is
  // an error: it is left untouched rather than overwritten.
  static Result<std::shared_ptr<KeyValueStore>> open(std::filesystem::path file, StoreOptions options);

  const std::filesystem::path& file() const { return file_; }

  // Changes answer an error when the automatic save fails; the change itself
  // stays in memory and the next successful save writes it.
  Status set(const std::string& key, OrderedJson value);
  std::optional<OrderedJson> get(const std::string& key) const;
  bool has(const std::string& key) const;
  Result<bool> remove(const std::string& key);  // whether the key was there
  Status clear();
  Status reset();  // back to the defaults
  std::vector<std::string> keys() const;
  std::vector<OrderedJson> values() const;
  OrderedJson entries() const;  // [[key, value], ...]
  std::size_t length() const;

  Status reload();  // the file's content replaces memory (a missing file: the defaults)
  Status save();

 private:
  KeyValueStore(std::filesystem::path file, StoreOptions options);
  Status changed();  // after a change, under the lock
  Status save_locked();
  Result<OrderedJson> read_file() const;

  std::filesystem::path file_;
  StoreOptions options_;
  mutable std::mutex mutex_;
  OrderedJson entries_ = OrderedJson::object();
};

}  // namespace quorvex::plugins::store
