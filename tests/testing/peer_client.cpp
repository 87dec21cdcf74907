#include "testing/peer_client.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "testing/child_process.h"
#include "testing/file_text.h"

namespace quorvex::testing {

namespace fs = std::filesystem;

std::optional<PeerSessionSeen> read_peer_session(const fs::path& config_folder) {
  const fs::path file = config_folder / "peer-session.json";
  std::error_code missing;
  if (!fs::exists(file, missing)) return std::nullopt;
  const Json document = Json::parse(read_text(file), nullptr, false);
  if (!document.is_object()) return std::nullopt;
  PeerSessionSeen seen;
  seen.document = document;
  seen.base_url = document.value("baseUrl", "");
  seen.token = document.value("token", "");
  seen.port = document.value("port", 0);
  return seen;
}

namespace {

// Waits until the host's standard error holds one of the texts; which one, or none after the wait.
std::optional<std::string> wait_for_any_stderr(TestHostProcess& host, const std::vector<std::string>& texts,
                                               std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (true) {
    const std::string seen = host.stderr_text();
    for (const std::string& text : texts) {
      if (seen.find(text) != std::string::npos) return text;
    }
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

constexpr const char* kListeningLine = "[vantor-peer] listening on ";

}  // namespace

bool wait_for_stderr(TestHostProcess& host, const std::string& text, std::chrono::milliseconds wait) {
  return wait_for_any_stderr(host, {text}, wait).has_value();
}

std::optional<PeerSessionSeen> wait_for_peer_session(TestHostProcess& host, const fs::path& config_folder) {
  const auto said = wait_for_any_stderr(host, {kListeningLine, "[vantor-peer] failed to start: "}, std::chrono::seconds(20));
  if (said != kListeningLine) {
    ADD_FAILURE() << "the peer server never said it listens; standard error:\n" << host.stderr_text();
    return std::nullopt;
  }
  auto seen = read_peer_session(config_folder);
  if (!seen) ADD_FAILURE() << "no peer session file in " << config_folder;
  return seen;
}

Json PeerAnswer::json() const { return Json::parse(body, nullptr, false); }

namespace {

constexpr const char* kStatusMarker = "\n--status:";

fs::path curl_program() {
  std::stringstream path(search_path());
  std::string folder;
  while (std::getline(path, folder, ':')) {
    if (!folder.empty() && fs::exists(fs::path(folder) / "curl")) return fs::path(folder) / "curl";
  }
  return "/usr/bin/curl";
}

}  // namespace

PeerAnswer peer_request(const std::string& method, const std::string& url, const std::optional<std::string>& authorization,
                        const std::optional<std::string>& body) {
  ChildOptions options;
  options.args = {"-sS", "--noproxy", "*", "-X", method, "-D", "/dev/stderr", "-o", "-", "-w",
                  std::string(kStatusMarker) + "%{http_code}", "--max-time", "60"};
  if (authorization) options.args.insert(options.args.end(), {"-H", "Authorization: " + *authorization});
  if (body) {
    options.args.insert(options.args.end(), {"-H", "Content-Type: application/json", "--data-binary", *body});
  }
  options.args.push_back(url);
  const ChildResult result = run_child(curl_program(), options);
  PeerAnswer answer;
  const auto marker = result.out.rfind(kStatusMarker);
  if (marker == std::string::npos) return answer;
  answer.body = result.out.substr(0, marker);
  answer.status = std::stoi(result.out.substr(marker + std::string(kStatusMarker).size()));
  std::stringstream head(result.err);
  std::string line;
  while (std::getline(head, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) answer.headers.push_back(line);
  }
  return answer;
}

std::vector<std::string> event_stream_args(const std::string& url, const std::string& token) {
  return {"-sS", "-N", "--noproxy", "*", "-H", "Authorization: Bearer " + token, url};
}

}  // namespace quorvex::testing
