#include "commands/system/command_exists_command.h"

#include <optional>
#include <utility>

#include "commands/core/respond.h"
#include "commands/core/service_context.h"
#include "support/result.h"
#include "system/program_launch.h"

namespace quorvex::commands {

runtime::Task<void> command_exists(shell::InvokeCall call, std::string name) {
  // A named job: GCC 12 destroys closure temporaries of a co_await expression twice.
  auto job = [search_path = app_settings(*call.app).search_path, name = std::move(name)] {
    return Result<bool>(search_path.has_value() && !name.empty() &&
                        system::command_exists_on_path(name, *search_path));
  };
  auto found = co_await call.app->runtime().run_blocking(std::move(job));
  respond_command_result(call, found);
}

}  // namespace quorvex::commands
