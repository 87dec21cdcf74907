#pragma once
// How the test host builds and runs the application core.

#include <memory>

#include "platform/backend.h"
#include "shell/app.h"

namespace quorvex::test_host {

std::unique_ptr<shell::App> build_host_app(std::unique_ptr<platform::Backend> backend);
int run_host_app(shell::App& app);

}  // namespace quorvex::test_host
