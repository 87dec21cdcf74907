#pragma once
// What the peer server's tests share: the session a running host published, read from its
// peer-session.json, and requests made to it with curl.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/json.h"
#include "testing/test_host_process.h"

namespace quorvex::testing {

struct PeerSessionSeen {
  std::string base_url;
  std::string token;
  int port = 0;
  Json document;
};

// The session file's document, when the file exists and holds a JSON object.
std::optional<PeerSessionSeen> read_peer_session(const std::filesystem::path& config_folder);

// Waits (bounded by the host's wait) until the host says it listens, then reads the session file
// it wrote; a test failure and none when either never comes.
std::optional<PeerSessionSeen> wait_for_peer_session(TestHostProcess& host, const std::filesystem::path& config_folder);

// Waits (bounded) until the host's standard error holds `text`.
bool wait_for_stderr(TestHostProcess& host, const std::string& text,
                     std::chrono::milliseconds wait = std::chrono::seconds(20));

struct PeerAnswer {
  int status = 0;  // 0: curl could not make the request
  std::string body;
  std::vector<std::string> headers;  // "Name: value" lines of the answer's head
  Json json() const;                 // the body as JSON (discarded: null)
};

// One request with curl. `authorization` is the whole header value ("Bearer <token>"); none sends
// no such header. A body is sent as application/json.
PeerAnswer peer_request(const std::string& method, const std::string& url, const std::optional<std::string>& authorization,
                        const std::optional<std::string>& body = std::nullopt);

// The command line of curl reading a server-sent event stream with the token.
std::vector<std::string> event_stream_args(const std::string& url, const std::string& token);

}  // namespace quorvex::testing
