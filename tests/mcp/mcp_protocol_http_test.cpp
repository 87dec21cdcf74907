// The client against small scripted MCP servers on 127.0.0.1 that hold it to the HTTP transports'
// rules where the reference servers are lenient: the settled protocol version on every message
// after initialize, no request before the server has taken notifications/initialized, events whose
// data spans several `data:` lines, a session the server no longer knows, a refused protocol
// version that ends the open, and the older transport tried only where the streamable one is not.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "http/http_status.h"
#include "mcp/mcp_protocol.h"
#include "mcp_session_fixture.h"
#include "support/text.h"
#include "testing/local_http_server.h"

namespace quorvex::mcp {
namespace {

using namespace std::chrono_literals;
using quorvex::testing::HttpResponseWriter;
using quorvex::testing::RecordedRequest;

// The reply of tools/list as one event whose data is written over several lines.
std::string multi_line_event(const Json& id) {
  return "event: message\nid: 1\ndata: {\"jsonrpc\": \"2.0\",\ndata:  \"id\": " + id.dump() +
         ",\r\ndata: \"result\": {\"tools\": [\n"
         "data: {\"name\": \"echo\", \"inputSchema\": {\"type\": \"object\"}}]}}\n\n";
}

Json tool_text(const Json& id, const std::string& text) {
  return Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", {{"content", {{{"type", "text"}, {"text", text}}}}}}};
}

// A streamable HTTP server at /mcp that refuses what the transport's rules forbid, and notes it.
class StrictServer {
 public:
  // How the server answers a message that names a session it does not know.
  int refusal_status = 404;
  std::string refusal_text = "Session not found";

  StrictServer() {
    http_.route("POST", "/mcp", [this](const RecordedRequest& request, HttpResponseWriter& out) {
      answer(request, out);
    });
    http_.route("DELETE", "/mcp", [](const RecordedRequest&, HttpResponseWriter& out) { out.respond(200, ""); });
  }

  std::string url() const { return http_.url("/mcp"); }
  std::vector<RecordedRequest> requests() const { return http_.requests(); }

  // Forgets every session, as a restarted server does.
  void forget_sessions() {
    std::lock_guard<std::mutex> lock(mutex_);
    session_.clear();
  }

  std::vector<std::string> violations() {
    std::lock_guard<std::mutex> lock(mutex_);
    return violations_;
  }

 private:
  void refuse(HttpResponseWriter& out, int status, const std::string& message) {
    const Json error{{"jsonrpc", "2.0"}, {"id", nullptr}, {"error", {{"code", -32000}, {"message", message}}}};
    out.respond(status, error.dump(), "application/json");
  }

  void answer(const RecordedRequest& request, HttpResponseWriter& out) {
    const Json message = Json::parse(request.body);
    const std::string method = message.value("method", "");
    const Json id = message.value("id", Json());
    if (method == "initialize") {
      std::string session;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        session_ = "session-" + std::to_string(++sessions_made_);
        initialized_ = false;
        session = session_;
      }
      const Json reply{{"jsonrpc", "2.0"},
                       {"id", id},
                       {"result",
                        {{"protocolVersion", message["params"]["protocolVersion"]},
                         {"capabilities", {{"tools", Json::object()}}},
                         {"serverInfo", {{"name", "strict"}, {"version", "1"}}}}}};
      out.set_header("Mcp-Session-Id", session);
      out.respond(200, reply.dump(), "application/json");
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (session_.empty() || request.header("Mcp-Session-Id") != session_) {
        refuse(out, refusal_status, refusal_text);
        return;
      }
      if (request.header("MCP-Protocol-Version") != "2025-11-25") {
        violations_.push_back(method + " without MCP-Protocol-Version");
        refuse(out, 400, "Bad Request: Unsupported protocol version");
        return;
      }
    }
    if (method == "notifications/initialized") {
      out.pause(150ms);  // the server takes its time: nothing may overtake the notification meanwhile
      {
        std::lock_guard<std::mutex> lock(mutex_);
        initialized_ = true;
      }
      // The status says the server has it; the body stays open longer than any request may wait.
      out.set_status(202);
      out.send_head();
      out.pause(60s);
      return;
    }
    if (id.is_null()) {  // other notifications
      out.respond(202, "");
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!initialized_) {
        violations_.push_back(method + " before notifications/initialized was taken");
        refuse(out, 400, "Bad Request: Server not initialized");
        return;
      }
    }
    if (method == "tools/list") {
      out.set_header("Content-Type", "text/event-stream");
      out.write(multi_line_event(id));
      return;
    }
    const Json arguments = message["params"].value("arguments", Json::object());
    out.respond(200, tool_text(id, arguments.value("text", "")).dump(), "application/json");
  }

  quorvex::testing::LocalHttpServer http_;
  std::mutex mutex_;
  std::string session_;
  int sessions_made_ = 0;
  bool initialized_ = false;
  std::vector<std::string> violations_;
};

class McpHttpProtocol : public testing::McpSessionTest {
 protected:
  // connect_mcp_server, as the registry opens a server.
  Result<McpSessionHandle> open_server(const std::string& url) {
    const McpConnection connection = McpHttpConnection{url, {}};
    const McpClientServices reach = services();
    return run<Result<McpSessionHandle>>([connection, reach]() -> runtime::Task<Result<McpSessionHandle>> {
      auto connecting = connect_mcp_server(connection, reach);
      co_return co_await std::move(connecting);
    });
  }
};

TEST_F(McpHttpProtocol, TheClientKeepsToAStrictServersRules) {
  StrictServer server;
  auto session = connect(McpHttpConnection{server.url(), {}});
  ASSERT_TRUE(session.ok()) << session.error();
  auto tools = list(*session);
  ASSERT_TRUE(tools.ok()) << tools.error();  // the reply came as one event over several data lines
  ASSERT_EQ(tools->size(), 1u);
  EXPECT_EQ((*tools)[0].name, "echo");
  auto echoed = call(*session, "echo", Json{{"text", "strict"}});
  ASSERT_TRUE(echoed.ok()) << echoed.error();
  EXPECT_EQ(*echoed, "strict");
  close(*session);
  EXPECT_EQ(server.violations(), std::vector<std::string>{});

  // Every message after initialize names the settled version, the notification and the session's end too.
  const auto requests = server.requests();
  ASSERT_GE(requests.size(), 4u);
  EXPECT_EQ(Json::parse(requests[0].body)["method"], "initialize");
  for (std::size_t i = 1; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].header("MCP-Protocol-Version"), "2025-11-25")
        << requests[i].method << " " << requests[i].body;
  }
}

TEST_F(McpHttpProtocol, ASessionTheServerNoLongerKnowsEndsTheSession) {
  const struct {
    int status;
    std::string text;
    bool ends;
  } cases[] = {
      {404, "Session not found", true},
      {400, "Bad Request: No valid session ID provided", true},  // a restarted server that kept no sessions
      {400, "Bad Request: Invalid request", false},               // a refusal that names no session
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(std::to_string(each.status) + " " + each.text);
    StrictServer server;
    server.refusal_status = each.status;
    server.refusal_text = each.text;
    auto session = connect(McpHttpConnection{server.url(), {}});
    ASSERT_TRUE(session.ok()) << session.error();
    server.forget_sessions();
    auto refused = call(*session, "echo", Json{{"text", "lost"}});
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find(each.text), std::string::npos) << refused.error();
    EXPECT_EQ(refused.error_kind() == ErrorKind::kSessionEnded, each.ends);
    EXPECT_EQ((*session)->closed(), each.ends);
    close(*session);
  }
}

// A server of the older HTTP+SSE transport: GET /sse opens the stream, which names /messages; every
// reply comes on the stream as an event over several data lines. A POST to /sse answers
// `post_status` (404, as an unknown address does, or the refusal of a server that reads it as its
// own: 405 Method Not Allowed, 400 Bad Request, 406 Not Acceptable...) with `post_body`.
class LegacyServer {
 public:
  explicit LegacyServer(int post_status = 404, std::string post_body = "") {
    http_.route("GET", "/sse", [this](const RecordedRequest&, HttpResponseWriter& out) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ++streams_opened_;
      }
      stream(out);
    });
    if (post_status != 404) {
      http_.route("POST", "/sse", [post_status, post_body](const RecordedRequest&, HttpResponseWriter& out) {
        out.respond(post_status, post_body.empty() ? std::string(http::http_reason_phrase(post_status)) : post_body);
      });
    }
    http_.route("POST", "/messages", [this](const RecordedRequest& request, HttpResponseWriter& out) {
      take(Json::parse(request.body));
      out.respond(202, "Accepted");
    });
  }
  ~LegacyServer() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
    }
    changed_.notify_all();
    http_.stop();
  }

  std::string url() const { return http_.url("/sse"); }
  // How many times the older transport's event stream was opened.
  int streams_opened() {
    std::lock_guard<std::mutex> lock(mutex_);
    return streams_opened_;
  }

 private:
  void take(const Json& message) {
    const std::string method = message.value("method", "");
    const Json id = message.value("id", Json());
    std::string event;
    if (method == "initialize") {
      const Json reply{{"jsonrpc", "2.0"},
                       {"id", id},
                       {"result",
                        {{"protocolVersion", "2024-11-05"},
                         {"capabilities", {{"tools", Json::object()}}},
                         {"serverInfo", {{"name", "legacy"}, {"version", "1"}}}}}};
      event = "data: " + reply.dump() + "\n\n";
    } else if (method == "tools/list") {
      event = multi_line_event(id);
    } else if (method == "tools/call") {
      const std::string text = tool_text(id, "over several lines").dump(2);
      for_each_line(text, [&](std::string_view line) { event += "data: " + std::string(line) + "\n"; });
      event = "event: message\n" + event + "\n";
    } else {
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      outbox_.push_back(std::move(event));
    }
    changed_.notify_all();
  }

  void stream(HttpResponseWriter& out) {
    out.set_header("Content-Type", "text/event-stream");
    out.write("event: endpoint\ndata: /messages\n\n");
    std::unique_lock<std::mutex> lock(mutex_);
    while (!ended_ && !out.client_gone()) {
      if (outbox_.empty()) {
        changed_.wait_for(lock, 50ms);
        if (outbox_.empty()) {
          lock.unlock();
          out.write(": idle\n\n");  // a write finds out whether the client is still there
          lock.lock();
        }
        continue;
      }
      std::string event = std::move(outbox_.front());
      outbox_.pop_front();
      lock.unlock();
      out.write(event);
      lock.lock();
    }
  }

  quorvex::testing::LocalHttpServer http_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> outbox_;
  bool ended_ = false;
  int streams_opened_ = 0;
};

// A streamable HTTP server that answers tools/call on a stream it closes after a priming event (an
// id and a short reconnection time, no data), and the reconnections by GET as `reconnect` says:
// "relay" closes the first one after a new priming event and sends the reply on the second,
// "refuse" answers 405, "empty" closes each at once with nothing new.
class ResumingServer {
 public:
  explicit ResumingServer(std::string reconnect) : reconnect_(std::move(reconnect)) {
    http_.route("POST", "/mcp", [](const RecordedRequest& request, HttpResponseWriter& out) {
      const Json message = Json::parse(request.body);
      const std::string method = message.value("method", "");
      const Json id = message.value("id", Json());
      if (method == "initialize") {
        const Json reply{{"jsonrpc", "2.0"},
                         {"id", id},
                         {"result",
                          {{"protocolVersion", "2025-11-25"},
                           {"capabilities", {{"tools", Json::object()}}},
                           {"serverInfo", {{"name", "resuming"}, {"version", "1"}}}}}};
        out.set_header("Mcp-Session-Id", "s-1");
        out.respond(200, reply.dump(), "application/json");
        return;
      }
      if (id.is_null()) {
        out.respond(202, "");
        return;
      }
      out.set_header("Content-Type", "text/event-stream");
      out.write("id: call-" + id.dump() + "\nretry: 20\ndata: \n\n");  // and the stream ends
    });
    http_.route("GET", "/mcp", [this](const RecordedRequest& request, HttpResponseWriter& out) {
      std::size_t count = 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        last_event_ids_.push_back(request.header("Last-Event-ID"));
        count = last_event_ids_.size();
      }
      if (reconnect_ == "refuse") return out.respond(405, "Method Not Allowed");
      out.set_header("Content-Type", "text/event-stream");
      if (reconnect_ == "empty") return out.send_head();
      if (count == 1) return out.write("id: relay-1\ndata: \n\n");
      const std::string id = request.header("Last-Event-ID") == "relay-1" ? "2" : "0";
      out.write("event: message\ndata: " + tool_text(Json::parse(id), "resumed").dump() + "\n\n");
    });
  }
  ~ResumingServer() { http_.stop(); }

  std::string url() const { return http_.url("/mcp"); }
  std::vector<std::string> last_event_ids() {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_event_ids_;
  }

 private:
  std::string reconnect_;
  std::mutex mutex_;
  std::vector<std::string> last_event_ids_;  // of each GET
  quorvex::testing::LocalHttpServer http_;
};

TEST_F(McpHttpProtocol, AStreamClosedBeforeItsReplyIsTakenUpAgainFromItsLastEventId) {
  const struct {
    const char* reconnect;
    bool answered;
    std::string error;
    std::vector<std::string> last_event_ids;
  } cases[] = {
      {"relay", true, "", {"call-2", "relay-1"}},
      {"refuse", false, "tools/call: HTTP 405 Method Not Allowed: Method Not Allowed", {"call-2"}},
      {"empty", false, "tools/call: MCP server ended its event stream without a reply",
       {"call-2", "call-2", "call-2"}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.reconnect);
    ResumingServer server(each.reconnect);
    auto session = connect(McpHttpConnection{server.url(), {}});
    ASSERT_TRUE(session.ok()) << session.error();
    auto called = call(*session, "echo", Json::object());  // request 2: 1 was initialize
    if (each.answered) {
      ASSERT_TRUE(called.ok()) << called.error();
      EXPECT_EQ(*called, "resumed");
    } else {
      ASSERT_FALSE(called.ok());
      EXPECT_EQ(called.error(), each.error);
    }
    EXPECT_EQ(server.last_event_ids(), each.last_event_ids);
    close(*session);
  }
}

// A streamable HTTP server that refuses the protocol version asked for, in the reply (status 200)
// or as a refusal of the POST (400), naming the one it supports; its GET opens a stream that never
// names a message endpoint, as a streamable server's stream of its own messages does not.
class RefusingServer {
 public:
  explicit RefusingServer(int status) {
    http_.route("POST", "/mcp", [status](const RecordedRequest& request, HttpResponseWriter& out) {
      const Json message = Json::parse(request.body);
      const Json refusal{{"jsonrpc", "2.0"},
                         {"id", message.value("id", Json())},
                         {"error",
                          {{"code", -32602},
                           {"message", "Unsupported protocol version"},
                           {"data", {{"supported", {"2024-10-07"}}, {"requested", message["params"]["protocolVersion"]}}}}}};
      out.respond(status, refusal.dump(), "application/json");
    });
    http_.route("GET", "/mcp", [](const RecordedRequest&, HttpResponseWriter& out) {
      out.set_header("Content-Type", "text/event-stream");
      out.send_head();
      while (!out.client_gone()) {
        out.write(": nothing yet\n\n");
        out.pause(50ms);
      }
    });
  }
  ~RefusingServer() { http_.stop(); }

  std::string url() const { return http_.url("/mcp"); }
  std::size_t requests(const std::string& method) const {
    std::size_t count = 0;
    for (const RecordedRequest& request : http_.requests()) count += request.method == method ? 1 : 0;
    return count;
  }

 private:
  quorvex::testing::LocalHttpServer http_;
};

TEST_F(McpHttpProtocol, ARefusedProtocolVersionEndsTheOpenWithoutTheOlderTransport) {
  const std::string refused = "MCP error -32602: Unsupported protocol version (the server wants protocol version `2024-10-07`)";
  const struct {
    int status;
    std::string error;
  } cases[] = {
      {200, "MCP connect failed: initialize: " + refused},
      {400, "MCP connect failed: initialize: HTTP 400 Bad Request: " + refused},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.status);
    RefusingServer server(each.status);
    auto session = open_server(server.url());
    ASSERT_FALSE(session.ok());
    EXPECT_EQ(session.error(), each.error);
    EXPECT_EQ(server.requests("POST"), 1u);
    EXPECT_EQ(server.requests("GET"), 0u);  // no stream of the older transport was waited on
  }
}

TEST_F(McpHttpProtocol, AnAddressWithoutTheStreamableTransportIsReachedOverTheOlderOne) {
  const std::string no_session = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32000,"message":"Bad Request: No valid session ID provided"}})";
  const struct {
    int status;
    std::string body;
  } refusals[] = {{404, ""}, {405, ""}, {400, ""}, {400, no_session}, {406, ""}, {415, ""}};
  for (const auto& each : refusals) {
    SCOPED_TRACE(each.status);
    SCOPED_TRACE(each.body);
    LegacyServer server(each.status, each.body);
    auto session = open_server(server.url());
    ASSERT_TRUE(session.ok()) << session.error();
    EXPECT_EQ((*session)->hello().protocol_version, "2024-11-05");
    auto tools = list(*session);
    ASSERT_TRUE(tools.ok()) << tools.error();
    EXPECT_EQ(tools->size(), 1u);
    auto echoed = call(*session, "echo", Json::object());
    ASSERT_TRUE(echoed.ok()) << echoed.error();
    EXPECT_EQ(*echoed, "over several lines");
    close(*session);
  }
}

// A refusal of the credentials says the server is there: asking it over the older transport would
// only hide why it refused.
TEST_F(McpHttpProtocol, ARefusedAuthorisationEndsTheOpenWithoutTheOlderTransport) {
  const struct {
    int status;
    std::string error;
  } refusals[] = {
      {401, "MCP connect failed: initialize: HTTP 401 Unauthorized: Unauthorized"},
      {403, "MCP connect failed: initialize: HTTP 403 Forbidden: Forbidden"},
  };
  for (const auto& each : refusals) {
    SCOPED_TRACE(each.status);
    LegacyServer server(each.status);
    auto session = open_server(server.url());
    ASSERT_FALSE(session.ok());
    EXPECT_EQ(session.error(), each.error);
    EXPECT_EQ(server.streams_opened(), 0);
  }
}

TEST_F(McpHttpProtocol, TheOlderTransportReadsEventsOverSeveralDataLines) {
  LegacyServer server;
  auto session = connect(McpHttpConnection{server.url(), {}}, legacy_version_offer());
  ASSERT_TRUE(session.ok()) << session.error();
  auto tools = list(*session);
  ASSERT_TRUE(tools.ok()) << tools.error();
  ASSERT_EQ(tools->size(), 1u);
  EXPECT_EQ((*tools)[0].name, "echo");
  auto echoed = call(*session, "echo", Json::object());
  ASSERT_TRUE(echoed.ok()) << echoed.error();
  EXPECT_EQ(*echoed, "over several lines");
  close(*session);
}

}  // namespace
}  // namespace quorvex::mcp
