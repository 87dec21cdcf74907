#include "cli/peer_request.h"

#include "cli/peer_auth.h"
#include "http/http_client.h"
#include "http/http_status.h"
#include "support/text.h"

namespace quorvex::cli {

std::string_view peer_request_path(CliMode mode) {
  return mode == CliMode::Handle ? "/v1/handle" : "/v1/oneshot";
}

std::string peer_request_body(const std::filesystem::path& folder, const std::string& prompt) {
  Json body = Json::object();
  body["folder"] = to_valid_utf8(folder.string());
  body["prompt"] = to_valid_utf8(prompt);
  // Both texts are valid UTF-8 now, so the writer cannot fail.
  return to_json_text(body).value_or("{}");
}

Result<Json> read_peer_answer(int status, std::string_view body) {
  Json answer;
  if (auto parsed = parse_json_within_depth(body); parsed.ok()) {
    answer = std::move(parsed->value);
  } else {
    answer = Json{{"ok", false}, {"error", "Quorvex returned a non-JSON body."}};
  }
  const Json* ok = find_member(answer, "ok");
  const bool refused = ok != nullptr && ok->is_boolean() && !ok->get<bool>();
  if (status >= 200 && status <= 299 && !refused) return answer;
  std::string error = string_member(answer, "error");
  if (!error.empty()) return Err(std::move(error));
  return Err("Quorvex returned " + std::to_string(status) + " " + std::string(http::http_reason_phrase(status)) +
             ".");
}

std::string peer_gone_text(CliMode mode, std::string_view cause) {
  std::string text = mode == CliMode::Handle ? "Quorvex stopped answering before Roduzazed Lite was under way ("
                                             : "Quorvex stopped answering before the turn ended (";
  text += cause;
  text += "). The app closed or restarted meanwhile; ";
  text += mode == CliMode::Handle ? "its window shows whether the chat was handed over."
                                  : "its window shows what the turn got to in that chat.";
  return text;
}

Result<Json> send_peer_request(const PeerSession& session, const CliInvocation& invocation,
                               std::chrono::milliseconds timeout) {
  http::HttpRequest request;
  request.method = "POST";
  request.url = session.base_url + std::string(peer_request_path(invocation.mode));
  request.headers.push_back(bearer_header(session));
  request.headers.push_back(http::HttpHeader{"Content-Type", "application/json"});
  request.body = peer_request_body(invocation.folder, invocation.prompt);
  request.timeout = timeout;
  request.follow_redirects = false;
  const auto outcome = http::HttpClient().perform(request);
  if (!outcome.ok()) {
    if (outcome.failure->kind == http::HttpFailureKind::timeout) {
      return Err(invocation.mode == CliMode::Handle ? "Timed out starting Roduzazed Lite."
                                                    : "Timed out waiting for the oneshot turn.");
    }
    return Err(peer_gone_text(invocation.mode, outcome.failure->text));
  }
  return read_peer_answer(outcome.response.status, outcome.response.body);
}

}  // namespace quorvex::cli
