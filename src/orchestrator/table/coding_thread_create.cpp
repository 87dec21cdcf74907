#include "orchestrator/table/coding_thread_create.h"

#include <utility>

#include "brain/thread_create.h"
#include "records/stored/brain_thread_args.h"
#include "support/text.h"

namespace quorvex::orchestrator::table {

runtime::Task<Result<Json>> create_coding_thread(runtime::Runtime& runtime, brain::HistoryStores& stores,
                                                 CodingThreadSeat seat, std::optional<std::string> title) {
  if (title && is_blank(*title)) title.reset();
  auto create = [&stores, seat = std::move(seat), title = std::move(title)]() -> Result<Json> {
    auto store = stores.open(seat.database);
    if (!store.ok()) return Err(store.error());
    records::stored::CreateThreadArgs args{seat.project_folder, title, std::nullopt};
    return brain::create_thread(**store, args, std::nullopt);
  };
  try {
    co_return co_await runtime.run_blocking(std::move(create));
  } catch (const std::exception& error) {
    co_return Err(std::string("Roduzazed coding thread creation failed: ") + error.what());
  }
}

}  // namespace quorvex::orchestrator::table
