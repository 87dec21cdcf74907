#include "app/context_thread.h"

#include <pthread.h>

#include <optional>

#include "support/fatal.h"

namespace quorvex::app {
namespace {

struct ContextJob {
  std::optional<Result<config::AppContext>> result;
};

void* run_context_job(void* argument) {
  auto* job = static_cast<ContextJob*>(argument);
  try {
    job->result.emplace(config::build_app_context());
  } catch (const std::exception& error) {
    job->result.emplace(Err(error.what()));
  }
  return nullptr;
}

}  // namespace

Result<config::AppContext> build_app_context_on_large_stack() {
  ContextJob job;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) fatal("unable to create thread with 8MiB stack");
  pthread_t thread;
  const bool created = pthread_attr_setstacksize(&attributes, kContextThreadStackBytes) == 0 &&
                       pthread_create(&thread, &attributes, &run_context_job, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!created) fatal("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  if (!job.result) return Err("the context builder ended without a result");
  return std::move(*job.result);
}

}  // namespace quorvex::app
