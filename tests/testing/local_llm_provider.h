#pragma once
// An OpenAI-compatible chat-completions provider on 127.0.0.1 for tests and
// benchmarks. It speaks the real wire format (HTTP/1.1, chunked
// `text/event-stream` bodies of `data:` lines ending in `data: [DONE]`) and
// replays scripted replies.
//
//   LocalLlmProvider provider;
//   provider.enqueue(ReplyScript()
//                        .reasoning("Thinking")
//                        .text("Hel")
//                        .pause(std::chrono::milliseconds(5))
//                        .text("lo")
//                        .tool_call(0, "call_1", "read_file", R"({"path":)")
//                        .tool_call(0, "", "", R"("a.txt"})")
//                        .finish("tool_calls")
//                        .usage({{"prompt_tokens", 12}, {"completion_tokens", 3}})
//                        .done());
//   provider.enqueue(ReplyScript::http_error(429, R"({"error":{"message":"slow down"}})"));
//   provider.enqueue(ReplyScript::json_reply(ReplyScript::chat_completion_json("Hi")));
//
//   settings.endpoint = provider.chat_url();   // or provider.base_url() + "/api/v1/chat/completions"
//   ... run the call ...
//   auto sent = provider.chat_requests();      // headers and the parsed JSON body
//   EXPECT_EQ(sent[0].body["model"], "m");
//
// Chat requests (POST to /chat/completions, /v1/chat/completions,
// /api/v1/chat/completions or the house path /api/house/v1/chat/completions)
// take the next queued script, first come first served, or the script a
// chooser callback returns. With nothing queued the
// reply is a 500 whose body says so. GET /models (also /v1/models and
// /api/v1/models) answers the models body set with set_models().
//
// A provider that quotes the caller's key back: every kKeyPlaceholder in a
// reply (whole bodies, stream steps, the models body) is replaced, when
// served, by the bearer token of the request's Authorization header, escaped
// as inside a JSON string.
//
// Stream chunks built by text(), reasoning(), tool_call(), finish() and
// usage() carry "id", "object", "created" and "model" like a real provider;
// the model is the script's model(), else the request's "model", else
// "local/model". chunk() and raw() send exactly what they are given.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "support/json.h"
#include "testing/local_http_server.h"

namespace quorvex::testing {

// Stands in a scripted reply for the bearer token the request carried.
inline constexpr std::string_view kKeyPlaceholder = "{{api_key}}";

class ReplyScript {
 public:
  // A pause that lasts until the provider stops: a stall.
  static constexpr std::chrono::milliseconds kForever{std::chrono::hours(24)};

  ReplyScript() = default;

  // --- Stream steps, sent in order; each is written as one HTTP chunk. ---
  ReplyScript& text(std::string piece);       // delta.content
  ReplyScript& reasoning(std::string piece);  // delta.reasoning
  // delta.tool_calls[0]; an empty id or name is left out of the entry, and
  // an empty arguments piece leaves out "arguments".
  ReplyScript& tool_call(std::uint32_t index, std::string id, std::string name, std::string arguments_piece);
  // An empty delta with this finish_reason.
  ReplyScript& finish(std::string reason);
  // A chunk with empty choices and this "usage" member.
  ReplyScript& usage(Json usage);
  // A chunk whose first choice carries this whole delta object.
  ReplyScript& delta(Json delta);
  // A chunk whose "error" member is this value (a provider error mid-stream).
  ReplyScript& error_event(Json error);
  // One data line with exactly this JSON value.
  ReplyScript& chunk(Json value);
  // Bytes as they are (comments, malformed or split lines, CRLF endings).
  ReplyScript& raw(std::string bytes);
  // A data line whose payload is not JSON.
  ReplyScript& malformed();
  ReplyScript& pause(std::chrono::milliseconds duration);
  // Stops sending but keeps the connection open until the provider stops.
  ReplyScript& stall();
  // A stream without end: a chunk whose first choice carries this delta, sent again and again
  // with `gap` between, until the client goes away or the provider stops. Steps after it are
  // never reached.
  ReplyScript& endless(Json delta, std::chrono::milliseconds gap = std::chrono::milliseconds(0));
  // Closes the connection without ending the chunked body.
  ReplyScript& drop();
  // data: [DONE]
  ReplyScript& done();

  // --- Whole-reply options. ---
  // The model named in built chunks.
  ReplyScript& model(std::string model);
  // Waits this long before the status line (kForever: never answers).
  ReplyScript& head_delay(std::chrono::milliseconds duration);
  ReplyScript& stall_before_head();
  ReplyScript& status(int status);  // 200 by default
  ReplyScript& header(std::string name, std::string value);

  // A reply with this status and body (Content-Length, no stream).
  static ReplyScript http_error(int status, std::string body, std::string content_type = "application/json");
  // The house endpoint's 402 when the user's credits are used up.
  static ReplyScript house_credits_empty();
  // A whole JSON reply (a `stream: false` call).
  static ReplyScript json_reply(const Json& body, int status = 200);
  // A connection that closes before any response byte.
  static ReplyScript dropped();
  // A one-shot "chat.completion" object with this assistant content.
  static Json chat_completion_json(std::string_view content, std::string_view model = "local/model",
                                   const Json& usage = nullptr);

  // The SSE framing of one data line: "data: <compact JSON>\n\n".
  static std::string data_line(const Json& value);

  struct Write {
    std::string bytes;
  };
  struct BuiltChunk {  // completed with id/object/created/model when served
    Json value;
  };
  struct Pause {
    std::chrono::milliseconds duration;
  };
  struct Drop {};
  struct Endless {
    Json value;
    std::chrono::milliseconds gap;
  };
  using Step = std::variant<Write, BuiltChunk, Pause, Drop, Endless>;

  int status_code() const { return status_; }
  const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }
  const std::vector<Step>& steps() const { return steps_; }
  const std::optional<std::string>& whole_body() const { return whole_body_; }
  const std::string& content_type() const { return content_type_; }
  const std::string& model_name() const { return model_; }
  std::chrono::milliseconds head_delay_duration() const { return head_delay_; }

 private:
  ReplyScript& built(Json value);

  int status_ = 200;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::vector<Step> steps_;
  std::optional<std::string> whole_body_;  // set: a plain body with Content-Length
  std::string content_type_ = "text/event-stream";
  std::string model_;
  std::chrono::milliseconds head_delay_{0};
};

// One chat or models request as the provider received it.
struct ProviderRequest {
  RecordedRequest http;
  Json body;  // the parsed JSON body; null when it was empty or not JSON

  std::string header(std::string_view name) const { return http.header(name); }
  const std::string& path() const { return http.path; }
};

// The ids of the tool calls a chat request body's assistant messages carry, in order.
std::vector<std::string> assistant_call_ids(const Json& body);

using ReplyChooser = std::function<ReplyScript(const ProviderRequest&)>;

class LocalLlmProvider {
 public:
  LocalLlmProvider();  // listens on 127.0.0.1 at a free port
  ~LocalLlmProvider();
  LocalLlmProvider(const LocalLlmProvider&) = delete;
  LocalLlmProvider& operator=(const LocalLlmProvider&) = delete;

  std::string base_url() const;             // "http://127.0.0.1:<port>"
  std::string chat_url() const;             // base_url() + "/chat/completions"
  std::string openrouter_chat_url() const;  // base_url() + "/api/v1/chat/completions"
  std::string house_base_url() const;       // base_url() + "/api/house/v1", a house endpoint
  std::string models_url() const;           // base_url() + "/models"
  unsigned short port() const;

  // The reply of the next chat request that finds the queue in this state.
  void enqueue(ReplyScript script);
  // When set, every chat request is answered with the chooser's script and
  // the queue is not used. Called on the connection's thread.
  void set_chooser(ReplyChooser chooser);
  std::size_t queued() const;
  // Off: a chat request is neither kept for chat_requests() nor its body parsed (the chooser sees its
  // text alone), so a long run that sends growing conversations keeps none of them. On by default.
  void set_chat_recording(bool on);

  // The models listing: status and JSON body text.
  void set_models(const Json& body);
  void set_models_reply(int status, std::string body);

  // Chat requests in arrival order.
  std::vector<ProviderRequest> chat_requests() const;
  // Waits until `count` chat requests have arrived (or `limit` passed); whether they had. A turn
  // reports its attempt before its request is on the wire, so a test that needs the request to
  // have reached the provider (to have taken its script) waits here.
  bool wait_for_chat_requests(std::size_t count,
                              std::chrono::milliseconds limit = std::chrono::seconds(60)) const;
  // Models requests in arrival order.
  std::vector<ProviderRequest> models_requests() const;

  // Ends every reply in progress (stalls and pauses included) and joins the
  // connection threads.
  void stop();

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::unique_ptr<LocalHttpServer> server_;
};

}  // namespace quorvex::testing
