#include "commands/models/model_list_command.h"

#include <string>
#include <utility>

#include "commands/core/respond.h"
#include "llm/model_list_fetch.h"
#include "shell/app.h"

namespace quorvex::commands {

runtime::Task<void> openai_compatible_models(shell::InvokeCall call, ModelListArgs args) {
  llm::ModelListQuery query{std::move(args.endpoint), std::move(args.api_key), std::move(args.models_endpoint)};
  auto fetch = [query = std::move(query)] { return llm::fetch_model_catalog(query); };
  auto listed = co_await call.app->runtime().run_blocking(std::move(fetch));
  respond_command_result(call, listed);
}

}  // namespace quorvex::commands
