#include "commands/models/provider_key_commands.h"

#include <utility>

#include "commands/core/call_state.h"
#include "commands/core/respond.h"
#include "commands/core/service_context.h"
#include "llm/openrouter_key_check.h"
#include "llm/provider_key_store.h"
#include "llm/provider_settings.h"
#include "shell/app.h"

namespace quorvex::commands {

runtime::Task<void> provider_keys_read(shell::InvokeCall call) {
  auto store = take_state<llm::ProviderKeyStore>(call, "keys");
  if (reject_on_error(call, store)) co_return;
  auto read = [store = std::move(store).value()]() -> Result<Json> {
    auto keys = store->load();
    if (!keys.ok()) return Err(keys);
    Json answer = Json::object();
    for (const auto& [name, value] : *keys) answer[name] = value;
    return answer;
  };
  respond_command_result(call, co_await call.app->runtime().run_blocking(std::move(read)));
}

runtime::Task<void> provider_key_store(shell::InvokeCall call, ProviderKeyStoreArgs args) {
  auto store = take_state<llm::ProviderKeyStore>(call, "keys");
  if (reject_on_error(call, store)) co_return;
  auto write = [store = std::move(store).value(), args = std::move(args)]() -> Status {
    return store->put(args.name, args.value);
  };
  respond_command_result(call, co_await call.app->runtime().run_blocking(std::move(write)));
}

runtime::Task<void> openrouter_key_check(shell::InvokeCall call, std::string key) {
  // OpenRouter's address as the turns reach it (QUORVEX_OPENROUTER_URL), so a check and a turn agree.
  std::string url = app_settings(*call.app).openrouter_url.value_or(std::string(llm::ProviderEndpoints::kDefaultOpenRouterUrl));
  auto check = [key = std::move(key), url = std::move(url)] {
    return llm::check_openrouter_key(key, url);
  };
  respond_command_result(call, co_await call.app->runtime().run_blocking(std::move(check)));
}

}  // namespace quorvex::commands
