#include "gateway/remote/settings_remote_commands.h"

#include <array>
#include <string>
#include <string_view>

#include "support/credential_mask.h"
#include "support/text.h"

namespace quorvex::gateway::remote {

namespace {

constexpr const char* kNoSession =
    "Desktop LLM session is not available for this window. Open the project on desktop with Remote Control "
    "enabled.";
constexpr const char* kNoModel =
    "Desktop window has no active model selected. Choose a model on desktop, then reconnect Remote Control.";

constexpr std::array<std::string_view, 4> kCredentialNameParts = {"apikey", "token", "secret", "password"};

// The name in lower case without "_" and "-": "api_key", "API-Key" and "apiKey" read alike.
std::string folded_name(std::string_view name) {
  std::string folded;
  for (char c : name) {
    if (c == '_' || c == '-') continue;
    folded.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return folded;
}

bool names_credential(std::string_view name) {
  const std::string folded = folded_name(name);
  for (std::string_view part : kCredentialNameParts) {
    if (folded.find(part) != std::string::npos) return true;
  }
  return false;
}

void mask_in_place(Json& value) {
  if (value.is_object()) {
    for (auto member = value.begin(); member != value.end(); ++member) {
      if (member->is_string() && names_credential(member.key())) {
        if (!member->get_ref<const std::string&>().empty()) *member = std::string(kCredentialMask);
      } else {
        mask_in_place(*member);
      }
    }
  } else if (value.is_array()) {
    for (Json& element : value) mask_in_place(element);
  } else if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    if (text.find("://") != std::string::npos && url_userinfo(text)) value = mask_url_userinfo(text);
  }
}

}  // namespace

Json masked_llm_settings(const Json& settings) {
  Json masked = settings;
  mask_in_place(masked);
  return masked;
}

GatewayCommandResult llm_settings_get_command(const RemoteRequest& request) {
  auto credentials = request.gateway.window_session_credentials(request.target_window);
  if (!credentials) return gateway_error_result(kNoSession);
  const Json* model = find_member(*credentials, "model");
  if (model == nullptr || !model->is_string() || trimmed(model->get<std::string>()).empty()) {
    return gateway_error_result(kNoModel);
  }
  return gateway_done_result("llm settings", masked_llm_settings(*credentials));
}

}  // namespace quorvex::gateway::remote
