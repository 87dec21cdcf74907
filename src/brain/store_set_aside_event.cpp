#include "brain/store_set_aside_event.h"

#include "brain/brain_notify_event.h"
#include "records/record_json.h"

namespace quorvex::brain {

const records::RecordDescription<StoreSetAsideNotice>& describe(records::Tag<StoreSetAsideNotice>) {
  using R = StoreSetAsideNotice;
  static const auto description = records::RecordDescription<R>("StoreSetAsideNotice")
                                      .closed()
                                      .required("action", &R::action)
                                      .required("store", &R::store)
                                      .required("path", &R::path)
                                      .required("setAsidePath", &R::set_aside_path)
                                      .required("reason", &R::reason);
  return description;
}

Json store_set_aside_payload(const sqlite::SetAsideStore& report) {
  return records::to_json_value(
      StoreSetAsideNotice{{}, report.store, report.path.string(), report.set_aside_path.string(), report.reason});
}

void emit_stores_set_aside(ports::EventSink& events, const std::vector<sqlite::SetAsideStore>& reports) {
  for (const sqlite::SetAsideStore& report : reports) {
    (void)events.emit(kBrainNotifyEvent, store_set_aside_payload(report));
  }
}

}  // namespace quorvex::brain
