#include "orchestrator/jobs/seat_job_threads.h"

#include <optional>
#include <vector>

#include "lanes/folder_bindings.h"
#include "orchestrator/table/coding_thread_create.h"
#include "paths/brain_paths.h"
#include "support/text.h"

namespace quorvex::orchestrator::jobs {
namespace {

constexpr std::string_view kThreadATitle = "Roduzazed";

// The trimmed "id" of a created thread; none when the record has no non-blank text there.
std::optional<std::string> created_thread_id(const Json& record) {
  if (!record.is_object()) return std::nullopt;
  const Json* id = find_member(record, "id");
  if (id == nullptr || !id->is_string()) return std::nullopt;
  std::string kept = trimmed(id->get<std::string>());
  if (kept.empty()) return std::nullopt;
  return kept;
}

}  // namespace

runtime::Task<Result<SeatedJobThreads>> seat_orchestrator_coding_threads(const host::OrchestratorHostServices& services,
                                                                      std::string project_folder) {
  const std::string folder = trimmed(project_folder);
  if (folder.empty()) co_return Err("Roduzazed seating requires a project folder.");
  auto locate = [paths = &services.paths, folder] { return paths::workspace_history_db_path_for_root(*paths, folder); };
  Result<std::filesystem::path> database = co_await services.runtime.run_blocking(std::move(locate));
  if (!database.ok()) co_return Err(database);

  // Both threads are made before either is read or bound: A titled, B with the store's default title.
  std::vector<Json> records;
  for (const std::optional<std::string>& title : {std::optional<std::string>(kThreadATitle),
                                                  std::optional<std::string>()}) {
    orchestrator::table::CodingThreadSeat seat{database.value(), folder};
    Result<Json> created = co_await orchestrator::table::create_coding_thread(services.runtime, *services.stores,
                                                                     std::move(seat), title);
    if (!created.ok()) co_return Err(created);
    records.push_back(std::move(created).value());
  }
  const std::optional<std::string> thread_a = created_thread_id(records[0]);
  if (!thread_a) co_return Err("create_thread returned no id");
  const std::optional<std::string> thread_b = created_thread_id(records[1]);
  if (!thread_b) co_return Err("create_thread returned no id");
  if (*thread_a == *thread_b) co_return Err("Roduzazed requires distinct seated coding threads.");

  for (const std::string* thread : {&*thread_a, &*thread_b}) {
    Result<records::ChatBinding> bound = lanes::bind_chat_folder(services.lanes.lanes(), *thread, folder);
    if (!bound.ok()) co_return Err(bound);
  }
  co_return SeatedJobThreads{*thread_a, *thread_b};
}

}  // namespace quorvex::orchestrator::jobs
