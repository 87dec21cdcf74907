#pragma once
// Adding a thread to a workspace brain store: a fresh empty thread, or a fork of a
// thread object the caller passes (new ids, fresh times, a derived title, the source
// turns' traces carried over). Answers with the new thread as the thread load reads it.

#include <filesystem>
#include <optional>

#include "brain/history_store.h"
#include "records/stored/brain_thread_args.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::brain {

Result<Json> create_thread(HistoryStore& store,
                           const records::stored::CreateThreadArgs& args, const std::optional<Json>& source);

}  // namespace quorvex::brain
