#include "app/process_slots.h"

namespace quorvex::app {

ProcessSlots& process_slots() {
  static ProcessSlots slots;  // set-once cells only
  return slots;
}

bool on_main_thread() {
  const std::thread::id* main = process_slots().main_thread.get();
  return main != nullptr && *main == std::this_thread::get_id();
}

}  // namespace quorvex::app
