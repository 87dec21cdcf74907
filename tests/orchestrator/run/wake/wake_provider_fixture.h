#pragma once
// A wake's provider for tests: the local OpenAI-compatible provider on 127.0.0.1, the transfer loop
// that reaches it and a runtime to run the wake's tasks on.

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <functional>

#include "http/transfer_loop.h"
#include "llm/provider_settings.h"
#include "runtime/runtime.h"
#include "testing/local_llm_provider.h"
#include "agent/side_call_context/side_call_context.h"

namespace quorvex::orchestrator::run::wake_testing {

namespace detail {
template <class T>
runtime::Task<void> fulfil(std::function<runtime::Task<T>()> make, std::shared_ptr<std::promise<T>> done) {
  done->set_value(co_await make());
}
}  // namespace detail

class WakeProviderFixture {
 public:
  // The task's result, or none when it did not finish within `limit`.
  template <class T>
  std::optional<T> run(std::function<runtime::Task<T>()> make, std::chrono::seconds limit = std::chrono::seconds(60)) {
    auto done = std::make_shared<std::promise<T>>();
    std::future<T> future = done->get_future();
    runtime_.spawn([make, done]() { return detail::fulfil<T>(make, done); });
    if (future.wait_for(limit) != std::future_status::ready) return std::nullopt;
    return future.get();
  }

  llm::RoduzazedLlmSettings settings() const {
    llm::RoduzazedLlmSettings s;
    s.api_key = "key-1";
    s.model = "vendor/driver";
    s.base_url = provider_.base_url();
    return s;
  }

  tools::ProviderAccess access() { return tools::ProviderAccess{loop_.client(), std::nullopt, "https://example.test"}; }

  quorvex::testing::LocalLlmProvider provider_;
  http::TransferLoop loop_;
  runtime::Runtime runtime_{runtime::RuntimeOptions{2, 2}};
};

}  // namespace quorvex::orchestrator::run::wake_testing
