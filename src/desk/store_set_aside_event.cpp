#include "desk/store_set_aside_event.h"

#include "desk/desk_chats.h"
#include "shell/app.h"

namespace quorvex::desk {

Json store_set_aside_payload(const store::SetAsideStore& report) {
  return Json{{"action", "store_set_aside"},
              {"store", report.store},
              {"path", report.path.string()},
              {"setAsidePath", report.set_aside_path.string()},
              {"reason", report.reason}};
}

void emit_stores_set_aside(shell::App& app, const std::vector<store::SetAsideStore>& reports) {
  for (const store::SetAsideStore& report : reports) {
    (void)app.emit(kBrainNotifyEvent, store_set_aside_payload(report));
  }
}

}  // namespace quorvex::desk
