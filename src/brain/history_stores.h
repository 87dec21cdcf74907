#pragma once
// The owner of the open workspace brain stores of one application (or one test): it hands out the
// store object of a file (history_store.h), vetting the file (brain_vetting.h) and opening it the
// first time it is asked, and the same object after that. A store that an operation finds damaged
// is closed, dropped and set aside, so that the next use opens the fresh file made in its place.
// Closing the owner closes every store; the application does that at shutdown.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brain/history_store.h"
#include "sqlite/set_aside.h"
#include "support/result.h"

namespace quorvex::brain {

// What became of a store after an operation on it failed.
struct DamageOutcome {
  std::optional<sqlite::SetAsideStore> set_aside;  // set aside now, by this call
  bool replaced = false;  // a fresh store stands at the path since the operation began
};

class HistoryStores {
 public:
  HistoryStores() = default;
  HistoryStores(const HistoryStores&) = delete;
  HistoryStores& operator=(const HistoryStores&) = delete;
  ~HistoryStores();

  // The store object of `file`: vetted and opened the first time, the same object after.
  Result<std::shared_ptr<HistoryStore>> open(const std::filesystem::path& file);

  // Vets an existing file the first time this owner meets it and answers the setting aside it did;
  // later calls answer nothing at once, and a call that comes while another vets or opens the same
  // file waits for it. The error of a file that had to be set aside and could not be.
  Result<std::optional<sqlite::SetAsideStore>> vet(const std::filesystem::path& file);

  // How many times this owner has set the file aside. An operation notes it before it runs, so that
  // after a failure it can tell whether another operation replaced the store meanwhile.
  std::uint64_t set_aside_generation(const std::filesystem::path& file);

  // After an operation that began at `generation` failed with `failure`: when another operation set
  // the file aside meanwhile, answers that it was replaced, reporting nothing; otherwise, when the
  // failure is of a damaged store and the file is damaged indeed, closes and drops its store object
  // and sets the file aside.
  Result<DamageOutcome> set_aside_damaged(const std::filesystem::path& file, ErrorKind failure,
                                          std::uint64_t generation);

  // Closes and drops every store object; a later open opens the file again (unchecked, if closed clean).
  void close_all();
  // The same for the store objects of the files inside `folder` (named as the files were), before
  // the folder is removed: a later open vets and opens whatever file stands there then.
  void close_within(const std::filesystem::path& folder);

 private:
  // What the owner knows of one store file. The mutex is held while the file is vetted, opened or
  // set aside, so no other operation meets it half way through.
  struct Entry {
    std::mutex mutex;
    bool vetted = false;
    std::uint64_t set_aside_count = 0;
    std::shared_ptr<HistoryStore> store;
  };

  Entry& entry_of(const std::filesystem::path& file);
  void close_where(const std::function<bool(const std::vector<std::string>&)>& chosen);
  Result<std::optional<sqlite::SetAsideStore>> vet_locked(Entry& entry, const std::filesystem::path& file);

  std::mutex mutex_;
  // Keyed by the path's components (either slash separates), never resolved.
  std::map<std::vector<std::string>, std::unique_ptr<Entry>> entries_;
};

}  // namespace quorvex::brain
