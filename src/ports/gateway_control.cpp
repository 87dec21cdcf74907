#include "ports/gateway_control.h"

#include "records/codec.h"

namespace quorvex::ports {

void to_json(OrderedJson& out, const GatewayStateView& state) {
  out = OrderedJson::object();
  out["enabled"] = state.enabled;
  out["status"] = state.status;
  out["tunnelId"] = state.tunnel_id ? OrderedJson(*state.tunnel_id) : OrderedJson(nullptr);
  out["error"] = state.error ? OrderedJson(*state.error) : OrderedJson(nullptr);
}

const records::RecordDescription<GatewayStateView>& describe(records::Tag<GatewayStateView>) {
  using R = GatewayStateView;
  static const auto description = records::RecordDescription<R>("GatewayStateView")
                                      .required("enabled", &R::enabled)
                                      .required("status", &R::status)
                                      .optional("tunnelId", &R::tunnel_id)
                                      .optional("error", &R::error);
  return description;
}

void to_json(OrderedJson& out, const GatewayProject& project) {
  out = OrderedJson::object();
  out["id"] = project.chat_id;
  out["chatId"] = project.chat_id;
  out["windowLabel"] = project.window_label;
  out["name"] = project.name;
  out["path"] = project.path;
  out["kind"] = project.kind;
  out["active"] = project.active;
  out["running"] = project.running;
  out["updatedAt"] = project.updated_at;
}

const records::RecordDescription<GatewayProject>& describe(records::Tag<GatewayProject>) {
  using R = GatewayProject;
  // "id" repeats the chat id (the phone's older readers take it); only "chatId" is read back.
  static const auto description = records::RecordDescription<R>("GatewayProject")
                                      .offered_only<std::string>("id")
                                      .offered_required()
                                      .required("chatId", &R::chat_id)
                                      .required("windowLabel", &R::window_label)
                                      .required("name", &R::name)
                                      .required("path", &R::path)
                                      .required("kind", &R::kind)
                                      .offered_enum({"desk", "side"})
                                      .required("active", &R::active)
                                      .required("running", &R::running)
                                      .required("updatedAt", &R::updated_at);
  return description;
}

}  // namespace quorvex::ports
