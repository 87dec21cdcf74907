#include "ports/event_sink.h"

namespace quorvex::ports {

Status EventSink::emit_written(const std::string& event, const WrittenPayload& payload) {
  Json value = Json::parse(payload.text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return Err("the written payload of " + event + " is not JSON");
  return emit(event, value);
}

}  // namespace quorvex::ports
