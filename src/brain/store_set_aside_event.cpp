#include "brain/store_set_aside_event.h"

#include "brain/brain_notify_event.h"

namespace quorvex::brain {

Json store_set_aside_payload(const sqlite::SetAsideStore& report) {
  return Json{{"action", "store_set_aside"},
              {"store", report.store},
              {"path", report.path.string()},
              {"setAsidePath", report.set_aside_path.string()},
              {"reason", report.reason}};
}

void emit_stores_set_aside(ports::EventSink& events, const std::vector<sqlite::SetAsideStore>& reports) {
  for (const sqlite::SetAsideStore& report : reports) {
    (void)events.emit(kBrainNotifyEvent, store_set_aside_payload(report));
  }
}

}  // namespace quorvex::brain
