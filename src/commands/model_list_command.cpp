#include "commands/model_list_command.h"

#include <string>
#include <utility>

#include "commands/args.h"
#include "commands/respond.h"
#include "llm/model_list_fetch.h"
#include "shell/app.h"

namespace quorvex::commands {

runtime::Task<void> openai_compatible_models(shell::InvokeCall call) {
  llm::ModelListQuery query;
  for (auto [key, field] : {std::pair{"endpoint", &query.endpoint}, std::pair{"apiKey", &query.api_key},
                            std::pair{"modelsEndpoint", &query.models_endpoint}}) {
    auto value = read_optional_arg<std::string>(call, key);
    if (!value.ok()) {
      call.responder.reject_message(value.error());
      co_return;
    }
    *field = std::move(value).value();
  }
  auto fetch = [query = std::move(query)] { return llm::fetch_model_catalog(query); };
  auto listed = co_await call.app->runtime().run_blocking(std::move(fetch));
  respond_command_result(call, listed);
}

}  // namespace quorvex::commands
