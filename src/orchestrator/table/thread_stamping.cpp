#include "orchestrator/table/thread_stamping.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <boost/asio/post.hpp>

#include "brain/brain_notify_event.h"
#include "brain/roduzazed_unit_threads.h"
#include "orchestrator/table/wake_usage.h"
#include "paths/brain_paths.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::orchestrator::table {

const records::RecordDescription<ThreadsStampedNotice>& describe(records::Tag<ThreadsStampedNotice>) {
  using R = ThreadsStampedNotice;
  static const auto description = records::RecordDescription<R>("ThreadsStampedNotice")
                                      .closed()
                                      .required("action", &R::action)
                                      .required("folder", &R::folder)
                                      .required("roduzazedJobId", &R::roduzazed_job_id)
                                      .required("threadIds", &R::thread_ids);
  return description;
}

namespace {

void report_stamp_failure(const std::string& reason) {
  std::fprintf(stderr, "[roduzazed] failed to stamp coding threads: %s\n", reason.c_str());
}

void report_record_failure(const std::string& reason) {
  std::fprintf(stderr, "[roduzazed] failed to keep the run record: %s\n", reason.c_str());
}

// The brain store of the job's folder, or none (a blank folder, a brain folder that cannot be made).
std::optional<std::filesystem::path> brain_store_file(const StampPorts& ports, std::string_view project_folder) {
  const std::string folder = trimmed(project_folder);
  if (folder.empty()) return std::nullopt;
  auto brain_dir = paths::workspace_brain_dir(ports.paths, std::filesystem::path(folder));
  if (!brain_dir.ok()) return std::nullopt;
  return *brain_dir / std::string(paths::kBrainFileName);
}

Result<std::vector<std::string>> bind_in_store(brain::HistoryStores& stores, const std::filesystem::path& file,
                                               std::string_view job_id, std::string_view thread_a,
                                               std::string_view thread_b) {
  auto store = stores.open(file);
  if (!store.ok()) return Err(store.error());
  brain::StoreConnection connection = (*store)->writer();
  if (!connection) return Err(connection.error());
  return brain::bind_unit_threads(*connection, job_id, thread_a, thread_b);
}

}  // namespace

void queue_orchestrator_thread_write(const ControllerContext& context, std::function<void()> job) {
  if (context.runtime == nullptr) {
    job();
    return;
  }
  runtime::SerialExecutor writes = [&] {
    auto held = context.controller.run_record_writes.lock_or_fatal();
    if (!held->has_value()) held->emplace(context.runtime->serial_executor());
    return **held;
  }();
  boost::asio::post(writes, std::move(job));
}

void stamp_orchestrator_coding_threads(const StampPorts& ports, std::string_view project_folder,
                                    std::string_view job_id, std::string_view thread_a, std::string_view thread_b,
                                    const std::optional<std::string>& window_label) {
  const std::string folder = trimmed(project_folder);
  if (is_blank(job_id)) return;
  const auto file = brain_store_file(ports, folder);
  if (!file) return;
  auto stamped = bind_in_store(ports.stores, *file, job_id, thread_a, thread_b);
  if (!stamped.ok()) {
    report_stamp_failure(stamped.error());
    return;
  }
  if (stamped->empty()) return;
  const Json notice = records::to_json_value(ThreadsStampedNotice{{}, folder, std::string(job_id), *stamped});
  const std::string label = window_label ? trimmed(*window_label) : std::string();
  const bool window_open = !label.empty() && ports.windows != nullptr && ports.windows->has_window(label);
  if (window_open) {
    (void)ports.events.emit_to(label, brain::kBrainNotifyEvent, notice);
  } else {
    (void)ports.events.emit(brain::kBrainNotifyEvent, notice);
  }
}

void stamp_orchestrator_coding_threads_in_context(const ControllerContext& context, std::string_view project_folder,
                                               std::string_view job_id, std::string_view thread_a,
                                               std::string_view thread_b,
                                               const std::optional<std::string>& window_label) {
  if (context.stores == nullptr || context.paths == nullptr) return;
  // The application's stores, folders, windows and events outlive its runtime's blocking pool.
  StampPorts ports{*context.stores, *context.paths, context.events, context.windows};
  queue_orchestrator_thread_write(context, [ports, folder = std::string(project_folder), id = std::string(job_id),
                               a = std::string(thread_a), b = std::string(thread_b), label = window_label] {
    stamp_orchestrator_coding_threads(ports, folder, id, a, b, label);
  });
}

void record_orchestrator_run(const StampPorts& ports, const OrchestratorJobSnapshotEntry& entry) {
  if (trim_white_space(entry.kind) == "lite" || is_blank(entry.id)) return;
  const auto file = brain_store_file(ports, entry.project_folder);
  if (!file) return;
  auto store = ports.stores.open(*file);
  if (!store.ok()) return report_record_failure(store.error());
  brain::StoreConnection connection = (*store)->writer();
  if (!connection) return report_record_failure(connection.error());
  auto written = brain::record_unit_run(*connection, entry.id, entry.thread_id.value_or(std::string()),
                                        entry.thread_id_b.value_or(std::string()), job_snapshot_entry_json(entry));
  if (!written.ok()) report_record_failure(written.error());
}

void record_orchestrator_run_in_context(const ControllerContext& context, std::string_view job_id) {
  if (context.stores == nullptr || context.paths == nullptr) return;
  auto record = orchestrator_job_record(context.controller, job_id);
  if (!record || trim_white_space(record->kind) == "lite") return;
  OrchestratorJobSnapshotEntry entry = job_snapshot_entry(*record);
  entry.usage = orchestrator_job_wake_usage(context.controller, job_id);
  StampPorts ports{*context.stores, *context.paths, context.events, context.windows};
  queue_orchestrator_thread_write(context, [ports, entry = std::move(entry)] { record_orchestrator_run(ports, entry); });
}

}  // namespace quorvex::orchestrator::table
