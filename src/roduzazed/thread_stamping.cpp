#include "roduzazed/thread_stamping.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "brain/brain_notify_event.h"
#include "brain/roduzazed_unit_threads.h"
#include "paths/brain_paths.h"
#include "support/text.h"

namespace quorvex::roduzazed {
namespace {

void report_stamp_failure(const std::string& reason) {
  std::fprintf(stderr, "[roduzazed] failed to stamp coding threads: %s\n", reason.c_str());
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

runtime::Task<void> stamp_on_blocking_pool(runtime::Runtime& runtime, StampPorts ports, std::string folder,
                                           std::string job_id, std::string thread_a, std::string thread_b,
                                           std::optional<std::string> window_label) {
  auto stamp = [ports, folder = std::move(folder), job_id = std::move(job_id), thread_a = std::move(thread_a),
                thread_b = std::move(thread_b), window_label = std::move(window_label)] {
    stamp_roduzazed_coding_threads(ports, folder, job_id, thread_a, thread_b, window_label);
  };
  co_await runtime.run_blocking(std::move(stamp));
}

}  // namespace

void stamp_roduzazed_coding_threads(const StampPorts& ports, std::string_view project_folder,
                                    std::string_view job_id, std::string_view thread_a, std::string_view thread_b,
                                    const std::optional<std::string>& window_label) {
  const std::string folder = trimmed(project_folder);
  if (folder.empty() || is_blank(job_id)) return;
  auto brain_dir = paths::workspace_brain_dir(ports.paths, std::filesystem::path(folder));
  if (!brain_dir.ok()) return;
  auto stamped = bind_in_store(ports.stores, *brain_dir / std::string(paths::kBrainFileName), job_id, thread_a,
                               thread_b);
  if (!stamped.ok()) {
    report_stamp_failure(stamped.error());
    return;
  }
  if (stamped->empty()) return;
  const Json notice{{"action", kThreadRoduzazedStampedAction},
                    {"folder", folder},
                    {"roduzazedJobId", std::string(job_id)},
                    {"threadIds", *stamped}};
  const std::string label = window_label ? trimmed(*window_label) : std::string();
  const bool window_open = !label.empty() && ports.windows != nullptr && ports.windows->has_window(label);
  if (window_open) {
    (void)ports.events.emit_to(label, brain::kBrainNotifyEvent, notice);
  } else {
    (void)ports.events.emit(brain::kBrainNotifyEvent, notice);
  }
}

void stamp_roduzazed_coding_threads_in_context(const ControllerContext& context, std::string_view project_folder,
                                               std::string_view job_id, std::string_view thread_a,
                                               std::string_view thread_b,
                                               const std::optional<std::string>& window_label) {
  if (context.stores == nullptr || context.paths == nullptr) return;
  StampPorts ports{*context.stores, *context.paths, context.events, context.windows};
  if (context.runtime == nullptr) {
    stamp_roduzazed_coding_threads(ports, project_folder, job_id, thread_a, thread_b, window_label);
    return;
  }
  // The application's stores, folders, windows and events outlive its runtime's tasks.
  runtime::Runtime& runtime = *context.runtime;
  runtime.spawn([&runtime, ports, folder = std::string(project_folder), id = std::string(job_id),
                 a = std::string(thread_a), b = std::string(thread_b), label = window_label] {
    return stamp_on_blocking_pool(runtime, ports, folder, id, a, b, label);
  });
}

}  // namespace quorvex::roduzazed
