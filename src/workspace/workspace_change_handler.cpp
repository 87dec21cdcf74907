#include "workspace/workspace_change_handler.h"

#include <exception>
#include <limits>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "records/record_json.h"
#include "support/diag.h"
#include "support/fatal.h"
#include "support/json.h"
#include "support/text.h"
#include "workspace/desktop_fs_change.h"
#include "workspace/file_mutations.h"
#include "workspace/index_reindex.h"
#include "workspace/locked_index_jobs.h"
#include "workspace/path_components.h"
#include "workspace/workspace_ignore.h"

namespace quorvex::workspace {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAdd = "add";
constexpr std::string_view kAddDir = "addDir";
constexpr std::string_view kChange = "change";
constexpr std::string_view kUnlink = "unlink";
constexpr std::string_view kUnlinkDir = "unlinkDir";
constexpr std::string_view kRename = "rename";

// What one batch shares: the index store (none when the brain folder cannot be made: the batch
// is still reported), the ignore rules read for it and the keys already handled.
class Batch {
 public:
  Batch(const fs::path& root, const WorkspaceChangeServices& services, const RemintWait& wait,
        const runtime::CancellationToken* stop)
      : stop_(stop),
        root_(root),
        root_text_(to_valid_utf8(root.string())),
        services_(services),
        wait_(wait),
        ignore_(load_workspace_ignore(root)) {
    auto store = index_store_file(services.app, root);
    if (store.ok()) {
      store_ = std::move(store).value();
    } else {
      diag::line(diag::kDesktop, "workspace index not updated for " + root_text_ + ": " + store.error());
    }
  }

  // Which of the batch's paths the app itself wrote is read once, as the batch begins: the
  // reminting of the batch's earlier paths (and the index lock it waits for) can outlast the window
  // in which the app's writes count as its own. The app writes a file through a temporary beside
  // it, renamed over the file at the end: a rename onto a path the app just wrote is that write,
  // and its old path the temporary.
  void note_app_writes(const std::vector<FsEvent>& batch) {
    for (const FsEvent& event : batch) {
      for (const fs::path& path : event.paths) {
        const auto relative = workspace_relative_path(root_, path);
        if (relative && services_.attribution->was_recently_written_by_app(root_, *relative)) {
          app_written_.insert(*relative);
        }
      }
      if (event.kind != FsEventKind::kRename || event.paths.size() < 2) continue;
      const auto old_relative = workspace_relative_path(root_, event.paths[0]);
      const auto new_relative = workspace_relative_path(root_, event.paths[1]);
      if (old_relative && new_relative && app_written_.count(*new_relative) != 0) {
        app_temporaries_.insert(*old_relative);
      }
    }
  }

  void handle(const FsEvent& event) {
    switch (event.kind) {
      case FsEventKind::kCreate:
        for (const fs::path& path : event.paths) handle_path(kAdd, path);
        return;
      case FsEventKind::kRemove:
        for (const fs::path& path : event.paths) handle_path(kUnlink, path);
        return;
      case FsEventKind::kModify:
        for (const fs::path& path : event.paths) handle_path(kChange, path);
        return;
      case FsEventKind::kRename:
        if (event.paths.size() >= 2 && handle_rename(event.paths[0], event.paths[1])) return;
        for (const fs::path& path : event.paths) handle_path(kChange, path);
        return;
      case FsEventKind::kRescan:
        rescan();
        return;
    }
  }

 private:
  bool stopping() const { return stop_ && stop_->is_cancelled(); }

  bool first_time(std::string key) { return seen_.insert(std::move(key)).second; }

  // The rename as one move of the index and the attribution; false when it is to be handled as
  // a change of each path (a path outside the root, or an ignored one).
  bool handle_rename(const fs::path& old_path, const fs::path& new_path) {
    const auto old_relative = workspace_relative_path(root_, old_path);
    const auto new_relative = workspace_relative_path(root_, new_path);
    if (!old_relative || !new_relative) return false;
    if (is_ignored_rel_path(ignore_, *old_relative, false) ||
        is_ignored_rel_path(ignore_, *new_relative, true)) {
      return false;
    }
    if (!first_time(std::string(kRename) + ":" + *old_relative + ":" + *new_relative)) return true;
    const bool app_write = app_temporaries_.count(*old_relative) != 0;
    if (store_) {
      remint([&] {
        return move_path_reindex_locked(*services_.index_locks, root_, *store_, *old_relative, root_,
                                        *new_relative, true);
      });
    }
    // The app's own write (its temporary renamed into place) keeps the writer it recorded and
    // reached the windows from the writer; any other rename moves the attribution and is told.
    if (app_write) return true;
    services_.attribution->move(root_, *old_relative, *new_relative);
    emit(kRename, *new_relative, old_relative, new_relative);
    return true;
  }

  void handle_path(std::string_view action, const fs::path& path) {
    const auto relative = workspace_relative_path(root_, path);
    if (!relative || app_temporaries_.count(*relative) != 0) return;  // a temporary is not the user's
    std::error_code error;
    const bool is_folder = fs::is_directory(fs::symlink_status(path, error));
    if (is_ignored_rel_path(ignore_, *relative, is_folder)) return;
    if (is_folder && action == kAdd) action = kAddDir;
    if (is_folder && action == kUnlink) action = kUnlinkDir;
    if (!first_time(std::string(action) + ":" + *relative)) return;

    if (store_) {
      if (action == kUnlink || action == kUnlinkDir) {
        remint([&] {
          return services_.index_locks->run_locked(
              root_, [&] { return remove_workspace_path_from_index(root_, *store_, *relative); });
        });
      } else {
        remint([&] { return reindex_path_locked(*services_.index_locks, root_, *store_, *relative); });
      }
    }
    // The app's own writes reached the windows from the writer already.
    if (app_written_.count(*relative) != 0) return;
    if (action == kAdd || action == kChange || action == kUnlink) {
      services_.attribution->note_external_change(root_, *relative);
    }
    emit(action, *relative);
  }

  void rescan() {
    if (!first_time("rescan") || !store_) return;
    remint([&] { return index_workspace_locked(*services_.index_locks, root_, *store_, {}, stop_); });
  }

  template <class Operation>
  void remint(Operation operation) {
    for (std::uint32_t failures = 0;;) {
      Status done = operation();
      if (done.ok() || stopping()) return;
      if (failures < std::numeric_limits<std::uint32_t>::max()) ++failures;
      const std::string said = "index remint after disk change failed (attempt " + std::to_string(failures) +
                               ") for " + root_text_ + ": " + done.error();
      if (failures >= kMaxRemintAttempts) {
        diag::line(diag::kDesktop, said + " \u2014 giving up; the next full index catches up");
        return;
      }
      diag::line(diag::kDesktop, said + " \u2014 retrying");
      if (!wait_ || !wait_(remint_retry_delay(failures))) return;
    }
  }

  void emit(std::string_view action, const std::string& relative,
            const std::optional<std::string>& old_relative = {},
            const std::optional<std::string>& new_relative = {}) {
    if (!services_.events) return;
    auto rooted = [](const std::optional<std::string>& path) {
      return path ? std::optional<std::string>("/" + *path) : std::nullopt;
    };
    DesktopFsChange change;
    change.root_path = root_text_;
    change.action = std::string(action);
    change.path = "/" + relative;
    change.source = "desktop";
    change.old_path = rooted(old_relative);
    change.new_path = rooted(new_relative);
    (void)services_.events->emit(kDesktopFsChangeEvent, records::to_json_value(change));
  }

  const runtime::CancellationToken* const stop_;
  const fs::path& root_;
  const std::string root_text_;
  const WorkspaceChangeServices& services_;
  const RemintWait& wait_;
  const WorkspaceIgnore ignore_;
  std::optional<fs::path> store_;
  std::unordered_set<std::string> seen_;
  std::unordered_set<std::string> app_temporaries_;  // temporaries of the app's writes in this batch
  std::unordered_set<std::string> app_written_;      // paths the app wrote recently, as the batch began
};

}  // namespace

std::chrono::milliseconds remint_retry_delay(std::uint32_t failures) {
  if (failures >= 20) return std::chrono::milliseconds(1000);
  return std::chrono::milliseconds(50) * failures;
}

std::optional<std::string> workspace_relative_path(const fs::path& root, const fs::path& path) {
  auto part = path.begin();
  for (const fs::path& root_part : root) {
    if (root_part.empty()) continue;  // the trailing "" of a root written with a final slash
    if (part == path.end() || *part != root_part) return std::nullopt;
    ++part;
  }
  fs::path below;
  for (; part != path.end(); ++part) below /= *part;
  const std::vector<std::string> names = collect_path_components(below);
  if (names.empty()) return std::nullopt;
  std::string relative;
  for (const std::string& name : names) {
    if (!relative.empty()) relative += '/';
    relative += name;
  }
  return relative;
}

void handle_workspace_fs_batch(const fs::path& root, const std::vector<FsEvent>& batch,
                               const WorkspaceChangeServices& services, const RemintWait& wait,
                               const runtime::CancellationToken* stop) {
  try {
    Batch handling(root, services, wait, stop);
    handling.note_app_writes(batch);
    for (const FsEvent& event : batch) handling.handle(event);
  } catch (const std::exception& error) {
    diag::line(diag::kDesktop,
               "workspace change handling failed for " + to_valid_utf8(root.string()) + ": " + error.what());
  }
  services.generations->note_write(root);
}

void handle_workspace_fs_events(const fs::path& root, FsEventChannel& channel,
                                const WorkspaceChangeServices& services, const RemintWait& wait,
                                const runtime::CancellationToken* stop) {
  while (std::optional<FsEvent> first = channel.receive()) {
    std::vector<FsEvent> batch;
    batch.push_back(std::move(*first));
    while (std::optional<FsEvent> next = channel.receive_for(kBatchGap)) batch.push_back(std::move(*next));
    handle_workspace_fs_batch(root, batch, services, wait, stop);
  }
}

std::unique_ptr<WorkspaceChangeHandler> WorkspaceChangeHandler::start(fs::path root,
                                                                      WorkspaceChangeServices services,
                                                                      RemintWait wait) {
  std::unique_ptr<WorkspaceChangeHandler> handler(new WorkspaceChangeHandler());
  std::shared_ptr<FsEventChannel> channel = handler->channel_;
  // Who wrote what is known afresh from the moment a window watches the folder, and forgotten
  // when it stops.
  if (services.attribution) services.attribution->forget_workspace(root);
  if (!wait) {
    wait = [channel](std::chrono::milliseconds pause) { return !channel->wait_closed_for(pause); };
  }
  try {
    handler->thread_ =
        std::thread([channel, stopping = handler->stopping_, root = std::move(root),
                     services = std::move(services), wait = std::move(wait)] {
          handle_workspace_fs_events(root, *channel, services, wait, &stopping);
          if (services.attribution) services.attribution->forget_workspace(root);
        });
  } catch (const std::system_error&) {
    fatal("failed to spawn thread");
  }
  return handler;
}

WorkspaceChangeHandler::~WorkspaceChangeHandler() { stop(); }

void WorkspaceChangeHandler::stop() {
  stopping_.cancel();
  channel_->close();
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

}  // namespace quorvex::workspace
