#include "app/context_thread.h"

#include <pthread.h>

#include <exception>
#include <optional>

#include "support/fatal.h"

namespace quorvex::app {
namespace {

void* run_work(void* argument) {
  (*static_cast<const std::function<void()>*>(argument))();
  return nullptr;
}

}  // namespace

bool run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& work) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_t thread;
  const bool created = pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
                       pthread_create(&thread, &attributes, &run_work, const_cast<std::function<void()>*>(&work)) == 0;
  pthread_attr_destroy(&attributes);
  if (created) pthread_join(thread, nullptr);
  return created;
}

Result<app::AppContext> build_app_context_on_large_stack(const std::optional<std::string>& update_endpoint,
                                                        const std::optional<std::string>& update_public_key) {
  std::optional<Result<app::AppContext>> result;
  const bool ran = run_on_thread_with_stack(kContextThreadStackBytes, [&result, &update_endpoint, &update_public_key] {
    try {
      result.emplace(app::build_app_context(update_endpoint, update_public_key));
    } catch (const std::exception& error) {
      result.emplace(Err(error.what()));
    }
  });
  if (!ran) fatal("unable to create thread with 8MiB stack");
  if (!result) return Err("the context builder ended without a result");
  return std::move(*result);
}

}  // namespace quorvex::app
