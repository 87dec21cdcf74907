#include "agent/turn/context/current_versions_storage.h"

#include <system_error>

#include "agent/current_versions/deposit_stored_form.h"
#include "brain/current_versions_deposit.h"
#include "paths/brain_paths.h"

namespace quorvex::turn {
namespace {

// The open store of the workspace when its brain file exists.
std::shared_ptr<brain::HistoryStore> existing_store(const ports::AppPaths& app, brain::HistoryStores& stores,
                                                    const std::filesystem::path& workspace_root) {
  auto folder = paths::workspace_brain_dir(app, workspace_root);
  if (!folder.ok()) return nullptr;
  const std::filesystem::path file = *folder / std::string(paths::kBrainFileName);
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return nullptr;
  auto store = stores.open(file);
  return store.ok() ? *store : nullptr;
}

}  // namespace

void store_current_versions_deposit(const ports::AppPaths& app, brain::HistoryStores& stores,
                                    const std::filesystem::path& workspace_root, const std::string& thread_id,
                                    const std::optional<records::CurrentVersionsDeposit>& deposit) {
  if (auto store = existing_store(app, stores, workspace_root)) {
    (void)brain::save_thread_current_versions_deposit(*store, thread_id, tools::write_current_versions_deposit(deposit));
  }
}

void clear_current_versions_deposit(const ports::AppPaths& app, brain::HistoryStores& stores,
                                    const std::filesystem::path& workspace_root, const std::string& thread_id) {
  if (auto store = existing_store(app, stores, workspace_root)) {
    (void)brain::clear_thread_current_versions_deposit(*store, thread_id);
  }
}

std::optional<records::CurrentVersionsDeposit> load_turn_current_versions_deposit(
    const ports::AppPaths& app, brain::HistoryStores& stores, const std::filesystem::path& workspace_root,
    const std::string& thread_id) {
  auto store = existing_store(app, stores, workspace_root);
  if (!store) return std::nullopt;
  auto loaded = brain::load_thread_current_versions_deposit(*store, thread_id);
  if (!loaded.ok()) return std::nullopt;
  return tools::read_current_versions_deposit(*loaded);
}

}  // namespace quorvex::turn
