#include "brain/history_stores.h"

#include <algorithm>
#include <functional>
#include <system_error>
#include <utility>

#include "brain/brain_vetting.h"
#include "support/diag.h"

namespace quorvex::brain {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> path_components(const fs::path& file) {
  const std::string text = file.string();
  std::vector<std::string> parts;
  if (!text.empty() && (text.front() == '/' || text.front() == '\\')) parts.emplace_back("/");
  std::string current;
  for (char c : text) {
    if (c == '/' || c == '\\') {
      if (!current.empty()) parts.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) parts.push_back(std::move(current));
  return parts;
}

}  // namespace

HistoryStores::~HistoryStores() { close_all(); }

HistoryStores::Entry& HistoryStores::entry_of(const fs::path& file) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto& entry = entries_[path_components(file)];
  if (!entry) entry = std::make_unique<Entry>();
  return *entry;
}

Result<std::optional<sqlite::SetAsideStore>> HistoryStores::vet_locked(Entry& entry, const fs::path& file) {
  if (entry.vetted) return std::optional<sqlite::SetAsideStore>();
  std::error_code ec;
  if (!fs::exists(file, ec)) return std::optional<sqlite::SetAsideStore>();
  entry.vetted = true;
  diag::line(diag::kDesktop, "workspace brain store checked whole before its open: " + file.string());
  auto vetted = vet_brain_file(file);
  if (vetted.ok() && vetted->has_value()) ++entry.set_aside_count;
  return vetted;
}

Result<std::optional<sqlite::SetAsideStore>> HistoryStores::vet(const fs::path& file) {
  Entry& entry = entry_of(file);
  std::lock_guard<std::mutex> lock(entry.mutex);
  return vet_locked(entry, file);
}

Result<std::shared_ptr<HistoryStore>> HistoryStores::open(const fs::path& file) {
  Entry& entry = entry_of(file);
  std::lock_guard<std::mutex> lock(entry.mutex);
  if (entry.store) return entry.store;
  // Callers that tell the window of a setting aside vet the file themselves before (sound_brain_stores.h).
  if (auto vetted = vet_locked(entry, file); !vetted.ok()) return Err(vetted);
  auto opened = HistoryStore::open(file);
  if (!opened.ok()) return Err(opened);
  entry.vetted = true;  // made by this owner, or vetted above
  entry.store = std::move(opened).value();
  return entry.store;
}

std::uint64_t HistoryStores::set_aside_generation(const fs::path& file) {
  Entry& entry = entry_of(file);
  std::lock_guard<std::mutex> lock(entry.mutex);
  return entry.set_aside_count;
}

Result<DamageOutcome> HistoryStores::set_aside_damaged(const fs::path& file, ErrorKind failure,
                                                       std::uint64_t generation) {
  Entry& entry = entry_of(file);
  std::lock_guard<std::mutex> lock(entry.mutex);
  if (entry.set_aside_count != generation) return DamageOutcome{std::nullopt, true};
  auto damage = damage_of_brain_file(file, failure);
  if (!damage) return DamageOutcome{};
  // The connections go before the file moves (the last one to close would remove the journal files
  // at the path, which by then belong to the fresh store), leaving the file and its log as they are.
  if (entry.store) entry.store->close(true);
  entry.store.reset();
  entry.vetted = true;
  auto aside = set_aside_damaged_brain_file(file, std::move(*damage));
  if (!aside.ok()) return Err(aside);
  ++entry.set_aside_count;
  return DamageOutcome{std::move(aside).value(), true};
}

void HistoryStores::close_all() {
  std::vector<Entry*> entries;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [key, entry] : entries_) entries.push_back(entry.get());
  }
  for (Entry* entry : entries) {
    std::lock_guard<std::mutex> lock(entry->mutex);
    if (!entry->store) {
      entry->vetted = false;  // never opened here: whatever file stands there at the next use is vetted then
      continue;
    }
    const fs::path file = entry->store->file();
    entry->store->close();
    entry->store.reset();
    // A store this owner closed with its log folded in and removed is the file it last wrote: opening
    // it again needs no whole-file check. One closed with its log still there is checked again.
    std::error_code ec;
    const bool log_left = fs::exists(fs::path(file.string() + "-wal"), ec) || ec;
    entry->vetted = !log_left;
  }
}

void HistoryStores::close_within(const fs::path& folder) {
  const std::vector<std::string> prefix = path_components(folder);
  close_where([&](const std::vector<std::string>& file) {
    return file.size() > prefix.size() && std::equal(prefix.begin(), prefix.end(), file.begin());
  });
}

void HistoryStores::close_where(const std::function<bool(const std::vector<std::string>&)>& chosen) {
  std::vector<Entry*> entries;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [key, entry] : entries_) {
      if (chosen(key)) entries.push_back(entry.get());
    }
  }
  for (Entry* entry : entries) {
    std::lock_guard<std::mutex> lock(entry->mutex);
    if (entry->store) entry->store->close();
    entry->store.reset();
    entry->vetted = false;  // whatever file stands there at the next use is vetted then
  }
}

}  // namespace quorvex::brain
