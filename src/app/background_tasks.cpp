#include "app/background_tasks.h"

namespace quorvex::app {

void start_capture_janitor(shell::App& app) { (void)app; }

}  // namespace quorvex::app
