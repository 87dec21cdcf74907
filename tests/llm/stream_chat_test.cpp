// The streaming call against a local server speaking text/event-stream.
#include "llm/stream_chat.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "llm/request_body.h"
#include "runtime/run_task.h"
#include "runtime/runtime.h"
#include "testing/local_http_server.h"
#include "testing/local_llm_provider.h"

namespace quorvex::llm {
namespace {
using namespace std::chrono_literals;
using quorvex::testing::HttpResponseWriter;
using quorvex::testing::LocalHttpServer;
using quorvex::testing::RecordedRequest;
using runtime::Task;

std::string data_line(const Json& chunk) { return "data: " + chunk.dump() + "\n\n"; }
Json content_chunk(std::string text) { return {{"choices", {{{"delta", {{"content", std::move(text)}}}}}}}; }
Json finish_chunk(std::string reason) { return {{"choices", {{{"finish_reason", std::move(reason)}, {"delta", Json::object()}}}}}; }

void start_stream(HttpResponseWriter& out) {
  out.set_header("Content-Type", "text/event-stream");
  out.send_head();
}

class StreamChatTest : public ::testing::Test {
 protected:
  StreamChatRequest request(std::string path = "/v1/chat/completions") {
    StreamChatRequest r;
    r.body = {{"model", "m/one"}, {"stream", true}};
    r.api_key = " key-1 ";
    r.model = "m/one";
    r.referer = "https://quorvex.app";
    r.title = "Quorvex";
    r.thread_id = " thread-7 ";
    r.endpoint = server.url(path);
    r.transfers = loop_.client();
    r.start_timeout = 5s;
    r.idle_timeout = 5s;
    r.sink = [this](const StreamDelta& delta) { deltas.push_back(delta); };
    return r;
  }

  Result<StreamedCompletion> run(StreamChatRequest r) {
    return runtime::testing::run_task<Result<StreamedCompletion>>(
        runtime_, [r = std::move(r)]() mutable -> Task<Result<StreamedCompletion>> {
          auto call = openrouter_stream_chat(std::move(r));
          co_return co_await std::move(call);
        });
  }

  std::string content_shown() const {
    std::string text;
    for (const auto& delta : deltas) {
      if (const auto* content = std::get_if<ContentDelta>(&delta)) {
        text = content->replace ? content->text : text + content->text;
      }
    }
    return text;
  }

  LocalHttpServer server;
  http::TransferLoop loop_;
  runtime::Runtime runtime_{{.worker_threads = 2, .blocking_threads = 2}};
  std::vector<StreamDelta> deltas;
};

TEST_F(StreamChatTest, StreamsAReplySplitAcrossChunks) {
  server.route("POST", "/v1/chat/completions", [](const RecordedRequest&, HttpResponseWriter& out) {
    start_stream(out);
    const std::string stream =
        ": OPENROUTER PROCESSING\n\n" +
        data_line({{"model", "m/served"}, {"choices", {{{"delta", {{"reasoning", "Plan"}}}}}}}) +
        data_line(content_chunk("Hel")) + data_line(content_chunk("lo \xC3\xA9")) +
        data_line({{"choices",
                    {{{"delta",
                       {{"tool_calls", {{{"index", 0}, {"id", "c1"}, {"function", {{"name", "read"}, {"arguments", "{\"p\""}}}}}}}}}}}}) +
        data_line({{"choices", {{{"delta", {{"tool_calls", {{{"index", 0}, {"function", {{"arguments", ":1}"}}}}}}}}}}}}) +
        data_line({{"choices", {{{"finish_reason", "tool_calls"}, {"delta", Json::object()}}}},
                   {"usage", {{"prompt_tokens", 3}, {"completion_tokens", 4}}}}) +
        "data: [DONE]\n\n";
    // Pieces cut in the middle of lines and of a two-byte character.
    for (std::size_t at = 0; at < stream.size(); at += 7) {
      out.write(std::string_view(stream).substr(at, 7));
      if (at % 70 == 0) out.pause(1ms);
    }
  });
  auto result = run(request());
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->content, "Hello \xC3\xA9");
  EXPECT_EQ(result->reasoning, "Plan");
  EXPECT_EQ(result->model, "m/served");
  EXPECT_EQ(result->finish_reason, "tool_calls");
  EXPECT_EQ(result->usage.completion_tokens, 4u);
  EXPECT_EQ(result->request_body["model"], "m/one");
  ASSERT_EQ(result->tool_calls.size(), 1u);
  EXPECT_EQ(result->tool_calls[0].id, "c1");
  EXPECT_EQ(result->tool_calls[0].function.arguments, "{\"p\":1}");

  ASSERT_EQ(deltas.size(), 5u);
  EXPECT_TRUE(std::holds_alternative<ReasoningDelta>(deltas[0]));
  EXPECT_EQ(content_shown(), "Hello \xC3\xA9");
  EXPECT_EQ(std::get<ToolCallDelta>(deltas[3]).arguments, "{\"p\"");
  EXPECT_EQ(std::get<ToolCallDelta>(deltas[4]).arguments, ":1}");
}

TEST_F(StreamChatTest, SendsTheProviderHeaders) {
  auto answer = [](const RecordedRequest&, HttpResponseWriter& out) {
    start_stream(out);
    out.write(data_line(content_chunk("ok")) + data_line(finish_chunk("stop")) + "data: [DONE]\n\n");
  };
  server.route("POST", "/api/v1/chat/completions", answer);
  server.route("POST", "/api/house/v1/chat/completions", answer);
  server.route("POST", "/custom/chat/completions", answer);

  StreamChatRequest openrouter = request();
  openrouter.endpoint.reset();
  openrouter.openrouter_url = server.url("/api/v1/chat/completions");
  ASSERT_TRUE(run(std::move(openrouter)).ok());
  StreamChatRequest house = request("/api/house/v1/chat/completions");
  ASSERT_TRUE(run(std::move(house)).ok());
  StreamChatRequest custom = request("/custom/chat/completions");
  custom.api_key = "   ";
  ASSERT_TRUE(run(std::move(custom)).ok());

  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 3u);
  for (const auto& r : seen) {
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.header("Accept"), "text/event-stream");
    EXPECT_EQ(Json::parse(r.body), Json({{"model", "m/one"}, {"stream", true}}));
  }
  EXPECT_EQ(seen[0].header("Authorization"), "Bearer key-1");
  EXPECT_EQ(seen[0].header("HTTP-Referer"), "https://quorvex.app");
  EXPECT_EQ(seen[0].header("X-OpenRouter-Title"), "Quorvex");
  EXPECT_EQ(seen[0].header("X-Title"), "Quorvex");
  EXPECT_EQ(seen[0].header("X-Vantor-Thread-Id"), "");

  EXPECT_EQ(seen[1].header("Authorization"), "Bearer key-1");
  EXPECT_EQ(seen[1].header("X-Vantor-Thread-Id"), "thread-7");
  EXPECT_EQ(seen[1].header("HTTP-Referer"), "");
  EXPECT_EQ(seen[1].header("X-Title"), "");

  EXPECT_EQ(seen[2].header("Authorization"), "");
  EXPECT_EQ(seen[2].header("X-Vantor-Thread-Id"), "");
  EXPECT_EQ(seen[2].header("X-OpenRouter-Title"), "");
}

TEST_F(StreamChatTest, FailedStatusesCarryTheBody) {
  server.route("POST", "/v1/chat/completions", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(401, "{\"error\":\"bad key\"}", "application/json");
  });
  server.route("POST", "/missing/chat/completions", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(404, "no such model");
  });
  auto result = run(request());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "OpenAI-compatible endpoint error (401 Unauthorized): {\"error\":\"bad key\"}");
  result = run(request("/missing/chat/completions"));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "vantor.no_endpoints:OpenAI-compatible endpoint");
}

TEST_F(StreamChatTest, StartTimeOutCoversASilentEndpointAndKeepAlives) {
  server.route("POST", "/silent/chat/completions", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.pause(10s);  // cut short when the server stops
  });
  server.route("POST", "/v1/chat/completions", [](const RecordedRequest&, HttpResponseWriter& out) {
    start_stream(out);
    for (int i = 0; i < 200 && !out.client_gone(); ++i) {
      out.write(": keep-alive\n\n" + data_line(content_chunk("")));
      out.pause(20ms);
    }
  });
  StreamChatRequest silent = request("/silent/chat/completions");
  silent.endpoint.reset();
  silent.openrouter_url = server.url("/silent/chat/completions");
  silent.start_timeout = 200ms;
  auto result = run(std::move(silent));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "vantor.provider_start_timeout:OpenRouter did not start a response within 0.2s.");

  StreamChatRequest chatter = request();
  chatter.start_timeout = 200ms;
  result = run(std::move(chatter));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(),
            "vantor.provider_start_timeout:OpenAI-compatible endpoint did not start a response within 0.2s.");
  EXPECT_TRUE(deltas.empty());
}

TEST_F(StreamChatTest, IdleTimeOutAfterProgress) {
  // Text without a finish reason is not usable: the stall fails the call,
  // naming this endpoint and its own idle time.
  server.route("POST", "/v1/chat/completions", [](const RecordedRequest&, HttpResponseWriter& out) {
    start_stream(out);
    out.write(data_line(content_chunk("partial")));
    out.pause(10s);
  });
  server.route("POST", "/finished/chat/completions", [](const RecordedRequest&, HttpResponseWriter& out) {
    start_stream(out);
    out.write(data_line(content_chunk("all of it")) + data_line(finish_chunk("stop")));
    out.pause(10s);
  });
  // Chunks keep coming, so a reply longer than the idle time goes on.
  server.route("POST", "/steady/chat/completions", [](const RecordedRequest&, HttpResponseWriter& out) {
    start_stream(out);
    for (int i = 0; i < 8; ++i) {
      out.write(data_line(content_chunk(std::to_string(i))));
      out.pause(80ms);
    }
    out.write("data: [DONE]\n\n");
  });
  StreamChatRequest stalled = request();
  stalled.idle_timeout = 200ms;
  auto result = run(std::move(stalled));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(),
            "vantor.stream_idle_timeout:OpenAI-compatible endpoint stream stalled after 0.2s without data.");

  StreamChatRequest finished = request("/finished/chat/completions");
  finished.idle_timeout = 200ms;
  result = run(std::move(finished));
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->content, "all of it");

  StreamChatRequest steady = request("/steady/chat/completions");
  steady.idle_timeout = 500ms;
  steady.start_timeout = 5s;
  result = run(std::move(steady));
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->content, "01234567");
}

TEST_F(StreamChatTest, CancellationEndsAStalledStream) {
  std::promise<void> stalled;
  server.route("POST", "/v1/chat/completions", [&](const RecordedRequest&, HttpResponseWriter& out) {
    start_stream(out);
    out.write(data_line(content_chunk("thinking")));
    stalled.set_value();
    out.pause(10s);
  });
  runtime::CancellationToken token;
  StreamChatRequest r = request();
  r.cancel = token;
  r.start_timeout = 10s;
  r.idle_timeout = 10s;
  std::thread canceller([&] {
    stalled.get_future().wait();
    token.cancel();
  });
  auto result = run(std::move(r));
  canceller.join();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "stopped");

  // A token fired before the call sends nothing.
  const std::size_t sent = server.requests().size();
  StreamChatRequest late = request();
  late.cancel = token;
  result = run(std::move(late));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "stopped");
  EXPECT_EQ(server.requests().size(), sent);
}

TEST_F(StreamChatTest, HowAStreamEnds) {
  const Json named_call = {
      {"choices", {{{"delta", {{"tool_calls", {{{"index", 0}, {"function", {{"name", "write"}}}}}}}}}}}};
  server.route("POST", "/dropped-usable/chat/completions", [&](const RecordedRequest&, HttpResponseWriter& out) {
    start_stream(out);
    out.write(data_line(named_call));
    out.close_abruptly();
  });
  server.route("POST", "/dropped/chat/completions", [](const RecordedRequest&, HttpResponseWriter& out) {
    start_stream(out);
    out.write(data_line(content_chunk("half")));
    out.close_abruptly();
  });
  server.route("POST", "/ended-short/chat/completions", [](const RecordedRequest&, HttpResponseWriter& out) {
    start_stream(out);
    out.write(data_line(content_chunk("half a reply")));
  });
  server.route("POST", "/no-done/chat/completions", [](const RecordedRequest&, HttpResponseWriter& out) {
    start_stream(out);
    out.write(data_line(content_chunk("whole")) + data_line(finish_chunk("length")));
  });
  server.route("POST", "/empty/chat/completions", [](const RecordedRequest&, HttpResponseWriter& out) {
    start_stream(out);
    out.write("event: ping\n\ndata: {broken\n\n");
  });
  server.route("POST", "/error/chat/completions", [](const RecordedRequest&, HttpResponseWriter& out) {
    start_stream(out);
    out.write(data_line(content_chunk("x")) + data_line({{"error", {{"message", "overloaded"}}}}));
    out.pause(10s);
  });

  auto result = run(request("/dropped-usable/chat/completions"));
  ASSERT_TRUE(result.ok()) << result.error();
  ASSERT_EQ(result->tool_calls.size(), 1u);
  EXPECT_EQ(result->tool_calls[0].id, "call_synth_0");

  result = run(request("/dropped/chat/completions"));
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().starts_with("vantor.provider_body:")) << result.error();

  // Text whose body ends with neither a finish reason nor [DONE] was cut short: it is no reply.
  result = run(request("/ended-short/chat/completions"));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "vantor.stream_truncated:content_chars=12;tool_deltas=0;finish=(none)");

  result = run(request("/no-done/chat/completions"));
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->content, "whole");
  EXPECT_EQ(result->finish_reason, "length");

  result = run(request("/empty/chat/completions"));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "vantor.stream_truncated:content_chars=0;tool_deltas=0;finish=(none)");

  result = run(request("/error/chat/completions"));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "OpenAI-compatible endpoint stream error: {\"message\":\"overloaded\"}");
}

TEST_F(StreamChatTest, UnreachableEndpointIsAConnectFailure) {
  StreamChatRequest r = request();
  r.endpoint = "http://127.0.0.1:" + std::to_string(quorvex::testing::unused_local_port()) + "/v1/chat/completions";
  auto result = run(std::move(r));
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().starts_with("vantor.provider_connect:")) << result.error();
  EXPECT_EQ(result.error().find("key-1"), std::string::npos);
}

TEST_F(StreamChatTest, ScriptedProviderReply) {
  quorvex::testing::LocalLlmProvider provider;
  provider.enqueue(quorvex::testing::ReplyScript()
                       .reasoning("Thinking")
                       .raw(": keep-alive\r\n\r\n")
                       .text("Hel")
                       .pause(5ms)
                       .text("lo")
                       .malformed()
                       .tool_call(0, "call_1", "read_file", R"({"path":)")
                       .tool_call(0, "", "", R"("a.txt"})")
                       .finish("tool_calls")
                       .usage({{"prompt_tokens", 12}, {"completion_tokens", 3}})
                       .done());
  StreamChatRequest r = request();
  r.endpoint = provider.chat_url();
  auto result = run(std::move(r));
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->content, "Hello");
  EXPECT_EQ(result->reasoning, "Thinking");
  EXPECT_EQ(result->usage.prompt_tokens, 12u);
  ASSERT_EQ(result->tool_calls.size(), 1u);
  EXPECT_EQ(result->tool_calls[0].id, "call_1");
  EXPECT_EQ(result->tool_calls[0].function.arguments, R"({"path":"a.txt"})");
  EXPECT_EQ(content_shown(), "Hello");
  ASSERT_EQ(provider.chat_requests().size(), 1u);
  EXPECT_EQ(provider.chat_requests()[0].body["model"], "m/one");
}

// A body written from the messages' kept texts goes out from its pieces: the provider receives the
// body's own text byte for byte, and the completion carries the record the caller gave.
TEST_F(StreamChatTest, ABodyWrittenFromKeptTextsIsSentFromItsPieces) {
  quorvex::testing::LocalLlmProvider provider;
  provider.enqueue(quorvex::testing::ReplyScript().text("Seen.").finish("stop").done());
  std::vector<ProviderChatMessage> messages;
  for (int i = 0; i < 200; ++i) {
    messages.push_back(i % 2 == 0 ? new_user_message("Question " + std::to_string(i) + std::string(3000, 'q'))
                                  : new_chat_message("assistant", "Answer " + std::to_string(i) + " \u00e9\"quoted\"\n"));
  }
  const std::vector<Json> tools{Json::parse(R"({"type":"function","function":{"name":"read","parameters":{}}})")};
  WrittenRequestBody written =
      write_agent_chat_request("m/one", messages, {}, tools, 0.3, std::nullopt, std::nullopt, "thread-7", true);
  const Json record = written.record;
  StreamChatRequest r = request();
  r.endpoint = provider.chat_url();
  r.body = written.record;
  r.body_pieces = sent_body_pieces(std::move(written));
  auto result = run(std::move(r));
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->content, "Seen.");
  EXPECT_EQ(result->request_body, record);
  ASSERT_EQ(provider.chat_requests().size(), 1u);
  EXPECT_EQ(provider.chat_requests()[0].http.body,
            build_agent_chat_request_body("m/one", messages, tools, 0.3, std::nullopt, std::nullopt, "thread-7", true)
                .dump(-1, ' ', false, Json::error_handler_t::replace));
}

TEST_F(StreamChatTest, OtherRequestFailures) {
  // A connection closed before any response, and a header that cannot be sent.
  server.route("POST", "/v1/chat/completions", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.close_abruptly();
  });
  auto result = run(request());
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().starts_with("vantor.provider_http:")) << result.error();

  StreamChatRequest bad = request("/api/house/v1/chat/completions");
  bad.thread_id = "t1\r\nX-Injected: 1";
  result = run(std::move(bad));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "vantor.provider_http:invalid HTTP header: X-Vantor-Thread-Id");
  EXPECT_EQ(server.request_count("/api/house/v1/chat/completions"), 0u);
}

// A provider that never ends its stream is stopped at the reply's limits, each with its own text:
// the text gathered (content, reasoning) and the time the reply runs (however steadily chunks, or
// only keep-alives, arrive). The server sends until the call has gone.
TEST_F(StreamChatTest, AStreamWithoutEndIsStoppedAtTheReplyLimits) {
  const auto endless = [](Json chunk, std::chrono::milliseconds gap) {
    return [chunk = std::move(chunk), gap](const RecordedRequest&, HttpResponseWriter& out) {
      start_stream(out);
      const std::string line = data_line(chunk);
      while (!out.client_gone()) {
        out.write(line);
        out.pause(gap);
      }
    };
  };
  // Pieces shorter than the text so far, so none is taken for a resend of it.
  server.route("POST", "/text/chat/completions", endless(content_chunk("more and more words, "), 0ms));
  server.route("POST", "/reasoning/chat/completions",
               endless(Json{{"choices", {{{"delta", {{"reasoning", "and then I think again, "}}}}}}}, 0ms));
  server.route("POST", "/trickle/chat/completions", endless(content_chunk("w"), 10ms));
  server.route("POST", "/keep-alive/chat/completions", [](const RecordedRequest&, HttpResponseWriter& out) {
    start_stream(out);
    out.write(data_line(content_chunk("w")));
    while (!out.client_gone()) {
      out.write(": keep-alive\n\n");
      out.pause(10ms);
    }
  });

  for (const char* path : {"/text/chat/completions", "/reasoning/chat/completions"}) {
    StreamChatRequest r = request(path);
    r.limits.max_reply_bytes = 64 << 10;
    auto result = run(std::move(r));
    ASSERT_FALSE(result.ok()) << path;
    EXPECT_EQ(result.error(), "The model's reply exceeded the limit of 64 KiB of text for one reply, so it was stopped.");
  }
  for (const char* path : {"/trickle/chat/completions", "/keep-alive/chat/completions"}) {
    StreamChatRequest r = request(path);
    r.reply_time_limit = 300ms;
    auto result = run(std::move(r));
    ASSERT_FALSE(result.ok()) << path;
    EXPECT_EQ(result.error(), "The model's reply exceeded the limit of 300 milliseconds for one reply, so it was stopped.");
  }
  EXPECT_EQ(StreamChatRequest{}.reply_time_limit, std::chrono::minutes(20));
}

TEST(StreamChatTexts, TimeOutTexts) {
  EXPECT_EQ(provider_start_timeout_text("OpenRouter", 20s),
            "vantor.provider_start_timeout:OpenRouter did not start a response within 20s.");
  EXPECT_EQ(stream_idle_timeout_text("OpenRouter", 30s),
            "vantor.stream_idle_timeout:OpenRouter stream stalled after 30s without data.");
  EXPECT_EQ(stream_idle_timeout_text("OpenAI-compatible endpoint", 1250ms),
            "vantor.stream_idle_timeout:OpenAI-compatible endpoint stream stalled after 1.25s without data.");
}

}  // namespace
}  // namespace quorvex::llm
