#include "testing/local_llm_provider.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace quorvex::testing {

namespace {

constexpr std::int64_t kCreated = 1700000000;  // a fixed "created" keeps chunks reproducible

std::string compact(const Json& value) {
  // Replacing invalid UTF-8 keeps a server thread from throwing on odd test text.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json choice_with_delta(Json delta, const Json& finish_reason = nullptr) {
  return Json{{"index", 0}, {"delta", std::move(delta)}, {"finish_reason", finish_reason}};
}

// The request's bearer token, escaped as inside a JSON string.
std::string echoed_key(const RecordedRequest& http) {
  std::string token = http.header("Authorization");
  if (token.rfind("Bearer ", 0) == 0) token.erase(0, 7);
  const std::string quoted = compact(Json(token));
  return quoted.substr(1, quoted.size() - 2);
}

// `text` with every kKeyPlaceholder replaced by `key`.
std::string with_key(std::string_view text, const std::string& key) {
  std::string out(text);
  for (std::size_t at = out.find(kKeyPlaceholder); at != std::string::npos;
       at = out.find(kKeyPlaceholder, at + key.size())) {
    out.replace(at, kKeyPlaceholder.size(), key);
  }
  return out;
}

// Writes `bytes`, copied only when they hold a placeholder (stream steps may be large).
void write_with_key(HttpResponseWriter& out, std::string_view bytes, const std::string& key) {
  if (bytes.find(kKeyPlaceholder) == std::string_view::npos) {
    out.write(bytes);
  } else {
    out.write(with_key(bytes, key));
  }
}

const char* const kChatPaths[] = {"/chat/completions", "/v1/chat/completions", "/api/v1/chat/completions",
                                  "/api/house/v1/chat/completions"};
const char* const kModelsPaths[] = {"/models", "/v1/models", "/api/v1/models"};

}  // namespace

// ---------------------------------------------------------------- ReplyScript

ReplyScript& ReplyScript::built(Json value) {
  steps_.emplace_back(BuiltChunk{std::move(value)});
  return *this;
}

ReplyScript& ReplyScript::text(std::string piece) {
  return built(Json{{"choices", Json::array({choice_with_delta(Json{{"content", std::move(piece)}})})}});
}

ReplyScript& ReplyScript::reasoning(std::string piece) {
  return built(Json{{"choices", Json::array({choice_with_delta(Json{{"reasoning", std::move(piece)}})})}});
}

ReplyScript& ReplyScript::tool_call(std::uint32_t index, std::string id, std::string name,
                                    std::string arguments_piece) {
  Json entry{{"index", index}};
  if (!id.empty()) {
    entry["id"] = std::move(id);
    entry["type"] = "function";
  }
  Json function = Json::object();
  if (!name.empty()) function["name"] = std::move(name);
  if (!arguments_piece.empty()) function["arguments"] = std::move(arguments_piece);
  entry["function"] = std::move(function);
  return built(Json{{"choices", Json::array({choice_with_delta(Json{{"tool_calls", Json::array({entry})}})})}});
}

ReplyScript& ReplyScript::finish(std::string reason) {
  return built(Json{{"choices", Json::array({choice_with_delta(Json::object(), std::move(reason))})}});
}

ReplyScript& ReplyScript::usage(Json usage) {
  return built(Json{{"choices", Json::array()}, {"usage", std::move(usage)}});
}

ReplyScript& ReplyScript::delta(Json delta) {
  return built(Json{{"choices", Json::array({choice_with_delta(std::move(delta))})}});
}

ReplyScript& ReplyScript::error_event(Json error) {
  steps_.emplace_back(Write{data_line(Json{{"error", std::move(error)}})});
  return *this;
}

ReplyScript& ReplyScript::chunk(Json value) {
  steps_.emplace_back(Write{data_line(value)});
  return *this;
}

ReplyScript& ReplyScript::raw(std::string bytes) {
  steps_.emplace_back(Write{std::move(bytes)});
  return *this;
}

ReplyScript& ReplyScript::malformed() { return raw("data: {\"choices\": [{\"delta\": \n\n"); }

ReplyScript& ReplyScript::pause(std::chrono::milliseconds duration) {
  steps_.emplace_back(Pause{duration});
  return *this;
}

ReplyScript& ReplyScript::stall() { return pause(kForever); }

ReplyScript& ReplyScript::endless(Json delta, std::chrono::milliseconds gap) {
  steps_.emplace_back(Endless{Json{{"choices", Json::array({choice_with_delta(std::move(delta))})}}, gap});
  return *this;
}

ReplyScript& ReplyScript::drop() {
  steps_.emplace_back(Drop{});
  return *this;
}

ReplyScript& ReplyScript::done() { return raw("data: [DONE]\n\n"); }

ReplyScript& ReplyScript::model(std::string model) {
  model_ = std::move(model);
  return *this;
}

ReplyScript& ReplyScript::head_delay(std::chrono::milliseconds duration) {
  head_delay_ = duration;
  return *this;
}

ReplyScript& ReplyScript::stall_before_head() { return head_delay(kForever); }

ReplyScript& ReplyScript::status(int status) {
  status_ = status;
  return *this;
}

ReplyScript& ReplyScript::header(std::string name, std::string value) {
  headers_.emplace_back(std::move(name), std::move(value));
  return *this;
}

ReplyScript ReplyScript::http_error(int status, std::string body, std::string content_type) {
  ReplyScript script;
  script.status_ = status;
  script.whole_body_ = std::move(body);
  script.content_type_ = std::move(content_type);
  return script;
}

ReplyScript ReplyScript::house_credits_empty() {
  return http_error(402, compact(Json{{"error",
                                       {{"code", "house_credits_empty"},
                                        {"message", "Your house credits are used up."}}}}));
}

ReplyScript ReplyScript::json_reply(const Json& body, int status) {
  return http_error(status, compact(body), "application/json");
}

ReplyScript ReplyScript::dropped() { return ReplyScript().drop(); }

Json ReplyScript::chat_completion_json(std::string_view content, std::string_view model, const Json& usage) {
  Json reply{{"id", "chatcmpl-local"},
             {"object", "chat.completion"},
             {"created", kCreated},
             {"model", std::string(model)},
             {"choices", Json::array({Json{{"index", 0},
                                           {"message", {{"role", "assistant"}, {"content", std::string(content)}}},
                                           {"finish_reason", "stop"}}})}};
  if (!usage.is_null()) reply["usage"] = usage;
  return reply;
}

std::string ReplyScript::data_line(const Json& value) { return "data: " + compact(value) + "\n\n"; }

// ----------------------------------------------------------- LocalLlmProvider

struct LocalLlmProvider::State {
  mutable std::mutex mutex;  // guards everything below
  mutable std::condition_variable chat_arrived;
  std::deque<ReplyScript> queue;
  ReplyChooser chooser;
  int models_status = 200;
  std::string models_body = compact(Json{
      {"object", "list"},
      {"data", Json::array({Json{{"id", "local/model"}, {"object", "model"}, {"owned_by", "local"}}})}});
  std::vector<ProviderRequest> chat;
  bool chat_recording = true;
  std::vector<ProviderRequest> models;
  std::atomic<std::uint64_t> next_reply_id{1};

  static ProviderRequest parse(const RecordedRequest& http) {
    ProviderRequest request{http, nullptr};
    if (!http.body.empty()) {
      auto parsed = parse_json(http.body);
      if (parsed) request.body = std::move(parsed.value());
    }
    return request;
  }

  ReplyScript next_script(const ProviderRequest& request) {
    ReplyChooser chosen;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (chooser) {
        chosen = chooser;
      } else if (!queue.empty()) {
        ReplyScript script = std::move(queue.front());
        queue.pop_front();
        return script;
      } else {
        return ReplyScript::http_error(
            500, R"({"error":{"message":"LocalLlmProvider: no scripted reply left"}})");
      }
    }
    return chosen(request);
  }

  void serve_chat(const RecordedRequest& http, HttpResponseWriter& out) {
    bool recording = true;
    {
      std::lock_guard<std::mutex> lock(mutex);
      recording = chat_recording;
    }
    ProviderRequest request = recording ? parse(http) : ProviderRequest{http, nullptr};
    if (recording) {
      std::lock_guard<std::mutex> lock(mutex);
      chat.push_back(request);
    }
    chat_arrived.notify_all();
    const ReplyScript script = next_script(request);
    if (script.head_delay_duration().count() > 0) out.pause(script.head_delay_duration());

    const std::string key = echoed_key(http);
    for (const auto& [name, value] : script.headers()) out.set_header(name, value);
    if (script.whole_body()) {
      out.respond(script.status_code(), with_key(*script.whole_body(), key), script.content_type());
      return;
    }

    std::string model = script.model_name();
    if (model.empty() && request.body.is_object()) model = string_member(request.body, "model");
    if (model.empty()) model = "local/model";
    const std::string reply_id = "chatcmpl-local-" + std::to_string(next_reply_id++);

    out.set_status(script.status_code());
    out.set_header("Content-Type", "text/event-stream");
    out.set_header("Cache-Control", "no-cache");
    const auto built_line = [&](Json value) {
      value["id"] = reply_id;
      value["object"] = "chat.completion.chunk";
      value["created"] = kCreated;
      value["model"] = model;
      return ReplyScript::data_line(value);
    };
    for (const auto& step : script.steps()) {
      if (out.client_gone()) return;
      if (const auto* write = std::get_if<ReplyScript::Write>(&step)) {
        write_with_key(out, write->bytes, key);
      } else if (const auto* built = std::get_if<ReplyScript::BuiltChunk>(&step)) {
        write_with_key(out, built_line(built->value), key);
      } else if (const auto* endless = std::get_if<ReplyScript::Endless>(&step)) {
        const std::string line = built_line(endless->value);
        while (!out.client_gone()) {
          write_with_key(out, line, key);
          if (endless->gap.count() > 0) out.pause(endless->gap);
        }
        return;
      } else if (const auto* pause = std::get_if<ReplyScript::Pause>(&step)) {
        out.pause(pause->duration);
      } else {
        out.close_abruptly();
        return;
      }
    }
    out.send_head();
  }

  void serve_models(const RecordedRequest& http, HttpResponseWriter& out) {
    int status = 0;
    std::string body;
    {
      std::lock_guard<std::mutex> lock(mutex);
      models.push_back(parse(http));
      status = models_status;
      body = models_body;
    }
    out.respond(status, with_key(body, echoed_key(http)), "application/json");
  }
};

LocalLlmProvider::LocalLlmProvider()
    : state_(std::make_shared<State>()), server_(std::make_unique<LocalHttpServer>()) {
  for (const char* path : kChatPaths) {
    server_->route("POST", path, [state = state_](const RecordedRequest& request, HttpResponseWriter& out) {
      state->serve_chat(request, out);
    });
  }
  for (const char* path : kModelsPaths) {
    server_->route("GET", path, [state = state_](const RecordedRequest& request, HttpResponseWriter& out) {
      state->serve_models(request, out);
    });
  }
}

LocalLlmProvider::~LocalLlmProvider() { stop(); }

std::string LocalLlmProvider::base_url() const { return server_->base_url(); }
std::string LocalLlmProvider::chat_url() const { return server_->url("/chat/completions"); }
std::string LocalLlmProvider::openrouter_chat_url() const { return server_->url("/api/v1/chat/completions"); }
std::string LocalLlmProvider::house_base_url() const { return server_->url("/api/house/v1"); }
std::string LocalLlmProvider::models_url() const { return server_->url("/models"); }
unsigned short LocalLlmProvider::port() const { return server_->port(); }

void LocalLlmProvider::enqueue(ReplyScript script) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->queue.push_back(std::move(script));
}

void LocalLlmProvider::set_chooser(ReplyChooser chooser) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->chooser = std::move(chooser);
}

void LocalLlmProvider::set_chat_recording(bool on) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->chat_recording = on;
}

std::size_t LocalLlmProvider::queued() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->queue.size();
}

void LocalLlmProvider::set_models(const Json& body) { set_models_reply(200, compact(body)); }

void LocalLlmProvider::set_models_reply(int status, std::string body) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->models_status = status;
  state_->models_body = std::move(body);
}

std::vector<ProviderRequest> LocalLlmProvider::chat_requests() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->chat;
}

bool LocalLlmProvider::wait_for_chat_requests(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(state_->mutex);
  return state_->chat_arrived.wait_for(lock, limit, [&] { return state_->chat.size() >= count; });
}

std::vector<ProviderRequest> LocalLlmProvider::models_requests() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->models;
}

void LocalLlmProvider::stop() { server_->stop(); }

std::vector<std::string> assistant_call_ids(const Json& body) {
  std::vector<std::string> ids;
  for (const Json& message : body.value("messages", Json::array())) {
    if (message.value("role", std::string()) != "assistant" || !message.contains("tool_calls")) continue;
    for (const Json& call : message["tool_calls"]) ids.push_back(call.value("id", std::string()));
  }
  return ids;
}

}  // namespace quorvex::testing
