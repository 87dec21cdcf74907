#pragma once
// The coding threads of a Roduzazed job are stamped in the brain store of the job's folder: their
// metadata names the job and each thread's slot ("a", "b"), so the store treats them as one unit
// and the windows learn which threads belong to the job (`vantor://desktop-brain-notify`, action
// "thread_roduzazed_stamped", {action, folder, roduzazedJobId, threadIds}).
//
// Nothing fails towards the caller: a blank folder or job id does nothing, a brain folder that
// cannot be made ends it silently, a store that cannot be opened or written is reported on
// standard error ("[roduzazed] failed to stamp coding threads: <reason>").

#include <optional>
#include <string>
#include <string_view>

#include "brain/history_stores.h"
#include "ports/app_paths.h"
#include "ports/event_sink.h"
#include "ports/windows.h"
#include "roduzazed/roduzazed_host_controller.h"

namespace quorvex::roduzazed {

inline constexpr const char* kThreadRoduzazedStampedAction = "thread_roduzazed_stamped";

struct StampPorts {
  brain::HistoryStores& stores;
  const ports::AppPaths& paths;
  ports::EventSink& events;
  const ports::WindowDirectory* windows = nullptr;  // none: the notice goes to every window
};

// Stamps on the calling thread (it opens and writes the store: a blocking-pool thread, or a test).
// The notice goes through the job's window when the label names an open one, else to every window.
void stamp_roduzazed_coding_threads(const StampPorts& ports, std::string_view project_folder,
                                    std::string_view job_id, std::string_view thread_a, std::string_view thread_b,
                                    const std::optional<std::string>& window_label);

// The same through a controller context: skipped without stores or folders; on the runtime's
// blocking pool when the context has a runtime (not waited for), else on the calling thread.
void stamp_roduzazed_coding_threads_in_context(const ControllerContext& context, std::string_view project_folder,
                                               std::string_view job_id, std::string_view thread_a,
                                               std::string_view thread_b,
                                               const std::optional<std::string>& window_label);

}  // namespace quorvex::roduzazed
