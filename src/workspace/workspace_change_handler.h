#pragma once
// The change handler of a watched workspace: a thread of its own that takes the folder watcher's
// reports (support/fs_event.h) from a channel and keeps three things in step with the disk: the
// workspace index (reminted path by path), the tree generation (raised after every batch) and the
// windows (told through "vantor://desktop-fs-change", source "desktop").
//
// Reports that follow each other within kBatchGap form one batch. Within a batch each path is
// reminted and reported at most once per action; the ignore rules are read once per batch, so an
// edit of ".gitignore" counts from the next batch. Paths the app itself wrote in the last two
// seconds (edit_attribution.h) are reminted but not reported again: the app's own write already
// told the windows. The app writes files through a temporary renamed over the file, so a rename
// onto a path the app just wrote is that write: neither it nor its temporary is reported. A rescan
// report (events were lost) rebuilds the whole index instead.
//
// An index remint that fails is tried again after a growing pause (remint_retry_delay) up to
// kMaxRemintAttempts times, then dropped with a diagnostic line: the next full index repairs it.
// The pauses end early when the handler is stopped, and a full rebuild under way is rolled back (the
// next full index catches up), so closing a window never waits for a long rebuild; the reports of
// the batch in hand are still handled.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ports/app_paths.h"
#include "ports/event_sink.h"
#include "runtime/cancellation.h"
#include "support/closable_channel.h"
#include "support/fs_event.h"
#include "workspace/edit_attribution.h"
#include "workspace/tree_generations.h"
#include "workspace/workspace_index_locks.h"

namespace quorvex::workspace {

inline constexpr const char* kDesktopFsChangeEvent = "vantor://desktop-fs-change";
inline constexpr std::chrono::milliseconds kBatchGap{120};
inline constexpr std::uint32_t kMaxRemintAttempts = 20;

using FsEventChannel = support::ClosableChannel<FsEvent>;

// What a change handler works with; the application owns them and shares them with it.
struct WorkspaceChangeServices {
  ports::AppPaths app;  // where the workspace's index store is
  std::shared_ptr<WorkspaceIndexLocks> index_locks;
  std::shared_ptr<TreeGenerations> generations;
  std::shared_ptr<EditAttribution> attribution;
  std::shared_ptr<ports::EventSink> events;
};

// Waits before the next remint attempt; false stops the retries (the handler is stopping).
using RemintWait = std::function<bool(std::chrono::milliseconds)>;

// The pause after the n-th failed attempt (n from 1): n x 50 ms below 20, then 1 s.
std::chrono::milliseconds remint_retry_delay(std::uint32_t failures);

// The path below the root with "/" between its plain components ("." and ".." dropped); none for
// a path outside the root and for the root itself.
std::optional<std::string> workspace_relative_path(const std::filesystem::path& root,
                                                   const std::filesystem::path& path);

// Handles one batch of reports in order, then raises the tree generation. Without `wait` a failed
// remint is not tried again. A cancelled `stop` ends a rebuild (a rescan report) between two files.
void handle_workspace_fs_batch(const std::filesystem::path& root, const std::vector<FsEvent>& batch,
                               const WorkspaceChangeServices& services, const RemintWait& wait,
                               const runtime::CancellationToken* stop = nullptr);

// The handler's loop: waits for a report, gathers its batch, handles it; returns once the channel
// is closed and empty.
void handle_workspace_fs_events(const std::filesystem::path& root, FsEventChannel& channel,
                                const WorkspaceChangeServices& services, const RemintWait& wait,
                                const runtime::CancellationToken* stop = nullptr);

// A running change handler. Dropping it (or stop()) closes its channel, stops a rebuild under way
// and joins the thread once the batch in hand is handled. The workspace's edit attribution is
// forgotten when the handler starts and again when it has stopped.
class WorkspaceChangeHandler {
 public:
  // Starts the thread (failing to start one is fatal). Without `wait` the remint pauses wait on
  // the channel, so stopping ends them.
  static std::unique_ptr<WorkspaceChangeHandler> start(std::filesystem::path root,
                                                       WorkspaceChangeServices services,
                                                       RemintWait wait = {});
  ~WorkspaceChangeHandler();
  WorkspaceChangeHandler(const WorkspaceChangeHandler&) = delete;
  WorkspaceChangeHandler& operator=(const WorkspaceChangeHandler&) = delete;

  // Hands the handler a report; false once it is stopped.
  bool post(FsEvent event) { return channel_->send(std::move(event)); }
  void stop();

 private:
  WorkspaceChangeHandler() = default;
  std::shared_ptr<FsEventChannel> channel_ = std::make_shared<FsEventChannel>();
  runtime::CancellationToken stopping_;
  std::thread thread_;
};

}  // namespace quorvex::workspace
