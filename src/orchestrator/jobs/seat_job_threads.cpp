#include "orchestrator/jobs/seat_job_threads.h"

#include "lanes/folder_bindings.h"
#include "paths/brain_paths.h"
#include "roduzazed/coding_thread_create.h"
#include "support/text.h"

namespace quorvex::orchestrator::jobs {

runtime::Task<Result<SeatedJobThreads>> seat_roduzazed_coding_threads(const host::RoduzazedHostServices& services,
                                                                      std::string project_folder) {
  const std::string folder = trimmed(project_folder);
  if (folder.empty()) co_return Err("Roduzazed seating requires a project folder.");
  auto locate = [paths = &services.paths, folder] { return paths::workspace_history_db_path_for_root(*paths, folder); };
  Result<std::filesystem::path> database = co_await services.runtime.run_blocking(std::move(locate));
  if (!database.ok()) co_return Err(database);
  SeatedJobThreads seated;
  for (std::string* thread : {&seated.thread_a, &seated.thread_b}) {
    roduzazed::CodingThreadSeat seat{database.value(), folder};
    Result<Json> created = co_await roduzazed::create_coding_thread(services.runtime, *services.stores, std::move(seat),
                                                                     std::nullopt);
    if (!created.ok()) co_return Err(created);
    const Json* id = find_member(created.value(), "id");
    if (id == nullptr || !id->is_string()) co_return Err("create_thread returned no id");
    *thread = id->get<std::string>();
    Result<records::ChatBinding> bound = lanes::bind_chat_folder(services.lanes.lanes(), *thread, folder);
    if (!bound.ok()) co_return Err(bound);
  }
  co_return seated;
}

}  // namespace quorvex::orchestrator::jobs
