#pragma once
// A small scripted HTTP/1.1 server on 127.0.0.1 for tests.
//
//   LocalHttpServer server;
//   server.route("GET", "/manifest", [](const RecordedRequest&, HttpResponseWriter& out) {
//     out.respond(200, R"({"version":"1.0.0"})", "application/json");
//   });
//   server.route("POST", "/v1/chat", [](const RecordedRequest&, HttpResponseWriter& out) {
//     out.set_header("Content-Type", "text/event-stream");
//     out.write("data: one\n\n");           // sent at once as one chunk
//     out.pause(std::chrono::milliseconds(20));
//     out.write("data: [DONE]\n\n");
//   });                                       // the body ends when the handler returns
//
// Each connection is served on a thread of its own, so a handler may block
// and pause between writes. Without a Content-Length header the body is sent
// chunked; with one it is sent as is. Requests are recorded in arrival order.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvex::testing {

struct RecordedRequest {
  std::string method;
  std::string target;  // as sent: path and query
  std::string path;    // without the query
  std::string query;   // without the "?"
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // Value of the first header of that name (case-insensitive); "" when absent.
  std::string header(std::string_view name) const;
};

class HttpResponseWriter {
 public:
  struct Connection;
  explicit HttpResponseWriter(Connection& connection);

  void set_status(int status);
  void set_header(std::string name, std::string value);

  // Sends the status line and headers now (write() does it on first use).
  void send_head();
  // Sends one piece of the body at once.
  void write(std::string_view data);
  // Sends these pieces at once, in one write: each an HTTP chunk of its own when the body is
  // chunked (what a provider that flushed several events before the client read looks like).
  void write_together(const std::vector<std::string>& pieces);
  // Waits (the server's stop cuts the wait short).
  void pause(std::chrono::milliseconds duration);
  // Ends the response; later writes are ignored. Called for the handler when
  // it returns.
  void finish();
  // Status, Content-Type and a whole body with its Content-Length.
  void respond(int status, std::string_view body, std::string_view content_type = "text/plain");
  // Drops the connection without ending the response (a broken transfer).
  void close_abruptly();

  // True once a write failed (the client went away) or the connection closed.
  bool client_gone() const;

 private:
  void send_raw(std::string_view bytes);
  Connection& connection_;
  int status_ = 200;
  std::vector<std::pair<std::string, std::string>> headers_;
  bool head_sent_ = false;
  bool chunked_ = false;
  bool finished_ = false;
};

using HttpRouteHandler = std::function<void(const RecordedRequest&, HttpResponseWriter&)>;

class LocalHttpServer {
 public:
  LocalHttpServer();  // listens on 127.0.0.1 at a free port
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  unsigned short port() const;
  std::string base_url() const;               // "http://127.0.0.1:<port>"
  std::string url(std::string_view path) const;  // base_url() + path

  // Exact path match (query ignored); method "*" matches any method. A later
  // route for the same method and path replaces the earlier one. Unrouted
  // requests answer 404 "not found".
  void route(std::string method, std::string path, HttpRouteHandler handler);

  std::vector<RecordedRequest> requests() const;
  std::size_t request_count(std::string_view path) const;
  // How many connections the server has accepted so far (a client that reuses one makes no more).
  std::size_t connection_count() const;

  // Closes the listener and every connection and joins their threads.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A port on 127.0.0.1 where nothing listens, for "unreachable" cases: it stays bound (never
// listening) until the test process ends, so a connection to it is refused and no server of a test
// running beside this one can take it meanwhile.
unsigned short unused_local_port();

// A port on 127.0.0.1 that was free when chosen (bound, then released), for a server the test starts
// on it; another process may take it first, so the caller tries again with a new one.
unsigned short free_local_port();

}  // namespace quorvex::testing
