#pragma once
// The process-wide set-once slots that start-up fills: the main thread, the
// agent data folder and the application handle. Each is set by the setup
// hook and never changed afterwards; readable from any thread.

#include <filesystem>
#include <thread>

#include "support/once_slot.h"

namespace quorvex::shell {
class App;
}  // namespace quorvex::shell

namespace quorvex::app {

struct ProcessSlots {
  OnceSlot<std::thread::id> main_thread;
  OnceSlot<std::filesystem::path> agent_data_dir;  // the shell's application data folder
  OnceSlot<shell::App*> app_handle;
};

ProcessSlots& process_slots();

// Whether the caller runs on the thread that ran the setup hook (false
// before the hook ran).
bool on_main_thread();

}  // namespace quorvex::app
