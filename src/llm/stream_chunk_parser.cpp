#include "llm/stream_chunk_parser.h"

#include <algorithm>
#include <array>
#include <utility>

#include "http/http_client.h"
#include "llm/provider_errors.h"
#include "llm/tool_transport_strip.h"
#include "support/text.h"
#include "support/text_clip.h"
#include "support/json_dump.h"

namespace quorvex::llm {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

const Json* at_path(const Json& value, std::initializer_list<std::string_view> keys) {
  const Json* current = &value;
  for (std::string_view key : keys) {
    current = find_member(*current, key);
    if (current == nullptr) return nullptr;
  }
  return current;
}

std::optional<std::string> non_empty_string(const Json* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  const auto& text = value->get_ref<const std::string&>();
  if (text.empty()) return std::nullopt;
  return text;
}

// The same without a copy: the view lives as long as the value.
std::optional<std::string_view> non_empty_view(const Json* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  const auto& text = value->get_ref<const std::string&>();
  if (text.empty()) return std::nullopt;
  return std::string_view(text);
}

// merge_stream_text without the copy of what was added: its length.
std::size_t merge_stream_text_length(std::string& merged, std::string_view fragment) {
  std::string_view added = fragment;
  // A text has at least as many bytes as characters: the count is needed only for a resend.
  if (merged.size() >= kCumulativeResendMinChars && fragment.starts_with(merged) &&
      character_count(merged) >= kCumulativeResendMinChars) {
    added = fragment.substr(merged.size());
  }
  merged.append(added);
  return added.size();
}

std::optional<std::uint64_t> non_negative_integer(const Json* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  if (value->is_number_integer()) {
    const auto number = value->get<std::int64_t>();
    if (number >= 0) return static_cast<std::uint64_t>(number);
  }
  return std::nullopt;
}

std::string compact_value_text(const Json& value) {
  std::string text;
  append_json_dump(text, value);
  return text;
}

// Reads a chunk into the value Json::parse makes of it, less the members nothing here reads: the
// chunk's "id", "provider", "object", "created", "system_fingerprint" and "service_tier", and a
// choice's "logprobs" and "native_finish_reason". Every chunk carries them; leaving them out
// spares their strings and tree nodes.
class ChunkReader {
 public:
  using string_t = Json::string_t;

  // The chunk read, or a discarded value when it is not JSON.
  static Json read(std::string_view payload) {
    ChunkReader reader;
    if (!Json::sax_parse(payload, &reader) || reader.failed_) return Json(Json::value_t::discarded);
    return std::move(reader.root_);
  }

  bool null() { return put(nullptr); }
  bool boolean(bool value) { return put(value); }
  bool number_integer(Json::number_integer_t value) { return put(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return put(value); }
  bool number_float(Json::number_float_t value, const string_t&) { return put(value); }
  bool string(string_t& value) { return put(std::move(value)); }
  bool binary(Json::binary_t& value) { return put(std::move(value)); }
  bool start_object(std::size_t) { return open(Json::value_t::object); }
  bool start_array(std::size_t) { return open(Json::value_t::array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(string_t& name) {
    if (skipping_ != 0) return true;
    choices_key_ = stack_.size() == 1 && name == "choices";
    if (left_out(name)) {
      skip_next_ = true;
      return true;
    }
    member_ = &(*stack_.back())[name];
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    failed_ = true;
    return false;
  }

 private:
  bool left_out(std::string_view name) const {
    if (stack_.size() == 1) {
      return name == "id" || name == "provider" || name == "object" || name == "created" ||
             name == "system_fingerprint" || name == "service_tier";
    }
    return stack_.size() == 3 && stack_[1] == choices_ && (name == "logprobs" || name == "native_finish_reason");
  }

  // Where the next value goes.
  Json* place(Json&& value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.get_ref<Json::array_t&>().push_back(std::move(value));
      return &parent.get_ref<Json::array_t&>().back();
    }
    *member_ = std::move(value);
    return member_;
  }
  template <typename Value>
  bool put(Value&& value) {
    if (skipping_ != 0) return true;
    if (skip_next_) {
      skip_next_ = false;
      return true;
    }
    place(Json(std::forward<Value>(value)));
    return true;
  }
  bool open(Json::value_t type) {
    if (skipping_ != 0 || skip_next_) {
      skip_next_ = false;
      ++skipping_;
      return true;
    }
    const bool choices = choices_key_ && type == Json::value_t::array && stack_.size() == 1;
    choices_key_ = false;
    Json* container = place(Json(type));
    if (choices) choices_ = container;
    stack_.push_back(container);
    return true;
  }
  bool close() {
    if (skipping_ != 0) {
      --skipping_;
      return true;
    }
    stack_.pop_back();
    return true;
  }

  Json root_;
  std::vector<Json*> stack_;
  Json* member_ = nullptr;
  Json* choices_ = nullptr;
  bool choices_key_ = false;
  bool skip_next_ = false;
  std::size_t skipping_ = 0;
  bool failed_ = false;
};

// Both absent, or both present and equal.
bool same_type(const Json& a, const Json& b) {
  const Json* ta = find_member(a, "type");
  const Json* tb = find_member(b, "type");
  if (ta == nullptr || tb == nullptr) return ta == tb;
  return *ta == *tb;
}

// Scans newly appended content for anything the markup strip could act on.
// Conservative: it may flag text the strip leaves alone, never the reverse.
// Blanks are skipped the way the strip's own windows skip white space.
void scan_for_markup(std::string_view content, VisibleContentState& state) {
  static constexpr std::array<std::string_view, 6> kMarkers = {"<tool_call", "</tool_call", "<arg_key",
                                                               "</arg_key", "<arg_value", "</arg_value"};
  for (; state.scanned < content.size() && !state.may_hold_markup; ++state.scanned) {
    const auto byte = static_cast<unsigned char>(content[state.scanned]);
    if (byte == 0) {
      state.may_hold_markup = true;
      break;
    }
    const char lower = (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : static_cast<char>(byte);
    // The window keeps at least the last 11 bytes (the longest marker),
    // trimmed in batches; markers end in 'l', 'y' or 'e'.
    if (state.scan_window.size() >= 64) state.scan_window.erase(0, state.scan_window.size() - 11);
    state.scan_window.push_back(lower);
    if (lower == 'l' || lower == 'y' || lower == 'e') {
      for (std::string_view marker : kMarkers) {
        if (std::string_view(state.scan_window).ends_with(marker)) state.may_hold_markup = true;
      }
    }
    const bool after_open = !state.scan_significant.empty() && state.scan_significant.back() == '<';
    if (byte >= 0x80) {
      // A '<' followed by any non-ASCII character might open DSML (a
      // full-width bar, or a Unicode blank before "|" or "dsml").
      if (after_open) state.may_hold_markup = true;
      continue;
    }
    if (byte == ' ' || (byte >= 0x09 && byte <= 0x0D) || (byte >= 0x1C && byte <= 0x1F)) continue;
    if (after_open && lower == '|') state.may_hold_markup = true;
    state.scan_significant.push_back(lower);
    if (state.scan_significant.size() > 4) state.scan_significant.erase(0, 1);
    if (state.scan_significant == "dsml") state.may_hold_markup = true;
  }
}

}  // namespace

std::string merge_stream_text(std::string& merged, std::string_view fragment) {
  const std::size_t added = merge_stream_text_length(merged, fragment);
  return merged.substr(merged.size() - added);
}

std::string merge_tool_arguments(std::string& merged, std::string_view fragment) {
  return merge_stream_text(merged, fragment);
}

std::optional<std::string> tool_arguments_text(const Json* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_array() || value->is_object()) return compact_value_text(*value);
  return non_empty_string(value);
}

std::optional<std::string> delta_reasoning_text(const Json& delta) {
  if (auto text = non_empty_string(find_member(delta, "reasoning"))) return text;
  if (auto text = non_empty_string(find_member(delta, "reasoning_content"))) return text;
  const Json* details = find_member(delta, "reasoning_details");
  if (details == nullptr || !details->is_array()) return std::nullopt;
  std::vector<std::string> texts;
  for (const Json& entry : *details) {
    auto text = non_empty_string(find_member(entry, "text"));
    if (!text) text = non_empty_string(find_member(entry, "summary"));
    if (text && std::find(texts.begin(), texts.end(), *text) == texts.end()) texts.push_back(std::move(*text));
  }
  if (texts.empty()) return std::nullopt;
  std::string joined;
  for (const auto& text : texts) joined += text;
  return joined;
}

std::optional<ContentDelta> visible_content_delta(const std::string& content, VisibleContentState& state) {
  const std::size_t shown = state.shown_length;
  scan_for_markup(content, state);
  // The visible text, in two parts, and how much of what was shown it keeps as it was.
  std::string_view head = content;
  std::string_view rest;
  std::size_t kept = shown;  // the content only grows
  if (state.may_hold_markup) {
    if (state.stripped == 0 && shown > 0) {
      // Until now the content was shown as it is: the strip starts with that, then takes the rest.
      const std::string_view before = std::string_view(content).substr(0, shown);
      state.strip.append(before);
      const std::string_view first = state.strip.head();
      const std::string_view second = state.strip.tail();
      kept = before.starts_with(first) && before.substr(first.size()) == second ? first.size() + second.size() : 0;
      state.stripped = shown;
    }
    kept = std::min(kept, state.strip.append(std::string_view(content).substr(state.stripped)));
    state.stripped = content.size();
    head = state.strip.head();
    rest = state.strip.tail();
  }
  const std::size_t size = head.size() + rest.size();
  // The bytes [start, end) of the visible text, in its two parts.
  const auto piece = [&](std::size_t start, std::size_t end) {
    const std::size_t split = std::clamp(head.size(), start, end);
    std::string out;
    out.reserve(end - start);
    if (start < head.size()) out.append(head.substr(start, split - start));
    if (end > head.size()) out.append(rest.substr(split - head.size(), end - split));
    return out;
  };
  const bool boundary = shown == 0 || shown >= size ||
                        !is_continuation(static_cast<unsigned char>(shown < head.size() ? head[shown] : rest[shown - head.size()]));
  const bool intact = kept >= shown && shown <= size && boundary;
  state.shown_length = size;
  if (!intact) return ContentDelta{piece(0, size), true};
  if (size == shown) return std::nullopt;
  return ContentDelta{piece(shown, size), false};
}

std::size_t merge_reasoning_details(std::vector<Json>& merged, const Json& incoming) {
  if (!incoming.is_array()) return 0;
  std::size_t grown = 0;
  for (const Json& entry : incoming) {
    if (!entry.is_object()) continue;
    Json* match = nullptr;
    if (auto id = non_empty_string(find_member(entry, "id"))) {
      for (Json& candidate : merged) {
        const Json* candidate_id = find_member(candidate, "id");
        if (candidate_id != nullptr && candidate_id->is_string() && candidate_id->get_ref<const std::string&>() == *id) {
          match = &candidate;
          break;
        }
      }
    } else if (non_negative_integer(find_member(entry, "index"))) {
      const Json& index = entry.at("index");
      for (Json& candidate : merged) {
        const Json* candidate_index = find_member(candidate, "index");
        if (candidate_index != nullptr && *candidate_index == index && same_type(candidate, entry)) {
          match = &candidate;
          break;
        }
      }
    } else {
      for (auto it = merged.rbegin(); it != merged.rend(); ++it) {
        if (same_type(*it, entry)) {
          match = &*it;
          break;
        }
      }
    }
    if (match == nullptr) {
      grown += compact_value_text(entry).size();
      merged.push_back(entry);
      continue;
    }
    if (!match->is_object()) continue;
    auto merge_text_key = [&](const std::string& key, const std::string& fragment) {
      const Json* current = find_member(*match, key);
      std::string text = current != nullptr && current->is_string() ? current->get<std::string>() : std::string();
      grown += merge_stream_text(text, fragment).size();
      (*match)[key] = std::move(text);
    };
    for (const char* key : {"text", "summary"}) {
      if (auto fragment = non_empty_string(find_member(entry, key))) merge_text_key(key, *fragment);
    }
    const Json* signature = find_member(entry, "signature");
    if (signature != nullptr && !signature->is_null() && !(signature->is_string() && signature->get_ref<const std::string&>().empty())) {
      (*match)["signature"] = *signature;
    }
    for (const auto& [key, value] : entry.items()) {
      if (key == "text" || key == "summary" || key == "signature") continue;
      if ((key == "data" || key == "encrypted_content") && value.is_string()) {
        if (!value.get_ref<const std::string&>().empty()) merge_text_key(key, value.get<std::string>());
        continue;
      }
      const Json* existing = find_member(*match, key);
      if (existing == nullptr || existing->is_null()) (*match)[key] = value;
    }
  }
  return grown;
}

bool delta_has_payload(const Json& delta) {
  if (non_empty_string(find_member(delta, "content")) || non_empty_string(find_member(delta, "refusal"))) return true;
  const Json* calls = find_member(delta, "tool_calls");
  if (calls != nullptr && calls->is_array() && !calls->empty()) return true;
  for (const char* key : {"reasoning", "reasoning_content"}) {
    const Json* value = find_member(delta, key);
    if (value == nullptr) continue;
    if ((value->is_string() || value->is_array() || value->is_object()) && !value->empty() &&
        !(value->is_string() && value->get_ref<const std::string&>().empty())) {
      return true;
    }
  }
  const Json* details = find_member(delta, "reasoning_details");
  return details != nullptr && details->is_array() && !details->empty();
}

bool is_stream_usable(std::string_view content, const std::vector<StreamToolSlot>& slots,
                      std::string_view finish_reason) {
  for (const auto& slot : slots) {
    if (slot && (!is_blank(slot->function.name) || !is_blank(slot->function.arguments))) return true;
  }
  if (is_blank(content)) return false;
  return finish_reason == "stop" || finish_reason == "length" || finish_reason == "end_turn";
}

std::vector<ProviderToolCall> finish_streamed_tool_calls(const std::vector<StreamToolSlot>& slots) {
  std::vector<ProviderToolCall> calls;
  for (std::size_t position = 0; position < slots.size(); ++position) {
    if (!slots[position]) continue;
    ProviderToolCall call = *slots[position];
    call.function.name = trimmed(call.function.name);
    if (call.function.name.empty() && is_blank(call.function.arguments)) continue;
    if (is_blank(call.id)) call.id = "call_synth_" + std::to_string(position);
    calls.push_back(std::move(call));
  }
  return calls;
}

StreamChunkParser::StreamChunkParser(std::string requested_model, std::string provider_label,
                                     StreamDeltaSink sink, StreamParserLimits limits)
    : requested_model_(std::move(requested_model)),
      provider_label_(std::move(provider_label)),
      sink_(std::move(sink)),
      limits_(limits),
      events_(limits.max_line_bytes),
      model_(requested_model_) {}

StreamStep StreamChunkParser::fail(std::string text) {
  failed_ = true;
  error_ = std::move(text);
  return StreamStep::failed;
}

void StreamChunkParser::emit(const StreamDelta& delta) {
  if (sink_) sink_(delta);
}

StreamStep StreamChunkParser::feed(std::string_view chunk, const std::function<bool()>& stopped) {
  if (failed_) return StreamStep::failed;
  if (done_) return StreamStep::done;
  events_.take(chunk);
  for (;;) {
    const http::SseNext next = events_.next();
    if (next.status == http::SseStatus::more) return StreamStep::more;
    if (next.status == http::SseStatus::too_large) {
      return fail(provider_label_ + " stream line exceeds the limit of " +
                  http::byte_count_text(limits_.max_line_bytes) + ".");
    }
    const StreamStep step = handle_data(next.event.data);
    if (step != StreamStep::more) return step;
    // The rest is dropped unread: the caller ends the stream.
    if (stopped && stopped()) return StreamStep::more;
  }
}

// An event's data is read as its UTF-8 repair. The data as it came is tried first: data that parses
// holds only well-formed UTF-8 (the JSON reader accepts nothing else), so the repair would have
// changed nothing; only data that does not parse is checked and, when malformed, read again
// repaired.
StreamStep StreamChunkParser::handle_data(std::string_view data) {
  if (data.starts_with("[DONE]")) {
    done_ = true;
    return StreamStep::done;
  }
  if (const ChunkSpans* chunk = span_reader_.read(data)) return handle_chunk(*chunk);
  Json value = ChunkReader::read(data);
  if (!value.is_discarded() || is_valid_utf8(data)) return handle_payload(std::move(value));
  return handle_payload(ChunkReader::read(to_valid_utf8(data)));
}

StreamStep StreamChunkParser::handle_payload(Json value) {
  if (value.is_discarded() || !value.is_object()) return StreamStep::more;

  if (const Json* error = find_member(value, "error")) {
    if (usable()) {
      done_ = true;
      return StreamStep::done;
    }
    return fail(provider_label_ + " stream error: " + compact_value_text(*error));
  }
  if (value.contains("usage")) usage_ = read_llm_usage(value);
  if (const Json* model = find_member(value, "model"); model != nullptr && model->is_string() &&
                                                 !is_blank(model->get_ref<const std::string&>())) {
    model_ = model->get_ref<const std::string&>();  // copied into the room it has
  }
  const Json* choices = find_member(value, "choices");
  if (choices == nullptr || !choices->is_array() || choices->empty()) return StreamStep::more;
  const Json& choice = choices->front();
  if (auto finish = non_empty_string(find_member(choice, "finish_reason")); finish && *finish != "null") {
    finish_reason_ = std::move(*finish);
  }
  if (const Json* delta = find_member(choice, "delta"); delta != nullptr && delta->is_object()) {
    handle_delta(*delta);
    if (failed_) return StreamStep::failed;
  }
  return StreamStep::more;
}

// The same steps as handle_payload for the members a span read gives.
StreamStep StreamChunkParser::handle_chunk(const ChunkSpans& chunk) {
  if (chunk.model != model_ && !is_blank(chunk.model)) model_.assign(chunk.model);
  if (!chunk.has_choice) return StreamStep::more;
  if (!chunk.finish_reason.empty() && chunk.finish_reason != "null") finish_reason_.assign(chunk.finish_reason);
  if (chunk.has_delta) {
    handle_delta(chunk);
    if (failed_) return StreamStep::failed;
  }
  return StreamStep::more;
}

bool StreamChunkParser::grow(std::size_t added) {
  gathered_bytes_ += added;
  if (gathered_bytes_ <= limits_.max_reply_bytes) return true;
  fail(reply_size_limit_text(limits_.max_reply_bytes));
  return false;
}

void StreamChunkParser::take_content(std::string_view fragment) {
  const std::size_t added = merge_stream_text_length(content_, fragment);
  if (!grow(added)) return;
  if (added != 0) {
    if (auto shown = visible_content_delta(content_, visible_)) emit(std::move(*shown));
  }
  progress_ = true;
}

bool StreamChunkParser::take_reasoning(std::string_view fragment) {
  std::string added = merge_stream_text(reasoning_, fragment);
  if (!grow(added.size())) return false;
  if (!added.empty()) emit(ReasoningDelta{std::move(added)});
  progress_ = true;
  return true;
}

void StreamChunkParser::handle_delta(const Json& delta) {
  if (auto text = delta_reasoning_text(delta)) {
    if (!take_reasoning(*text)) return;
  }
  if (const Json* details = find_member(delta, "reasoning_details"); details != nullptr && details->is_array() &&
                                                                 !details->empty()) {
    if (!grow(merge_reasoning_details(reasoning_details_, *details))) return;
    progress_ = true;
  }
  if (!progress_ && delta_has_payload(delta)) progress_ = true;
  // A refusal is the model's answer in place of content: it is shown and kept as the reply.
  for (const char* key : {"content", "refusal"}) {
    if (const auto text = non_empty_view(find_member(delta, key))) {
      take_content(*text);
      if (failed_) return;
    }
  }
  if (const Json* calls = find_member(delta, "tool_calls"); calls != nullptr && calls->is_array()) {
    for (const Json& entry : *calls) {
      if (!handle_tool_call(entry)) return;
    }
  }
}

// The steps of handle_delta(const Json&) for a delta without reasoning details (a span read
// declines those) and whose values are strings.
void StreamChunkParser::handle_delta(const ChunkSpans& chunk) {
  const std::string_view reasoning = !chunk.reasoning.empty() ? chunk.reasoning : chunk.reasoning_content;
  if (!reasoning.empty() && !take_reasoning(reasoning)) return;
  if (!progress_ && (!chunk.content.empty() || !chunk.refusal.empty() || !chunk.tool_calls.empty() ||
                     !chunk.reasoning_content.empty())) {
    progress_ = true;
  }
  for (const std::string_view text : {chunk.content, chunk.refusal}) {
    if (text.empty()) continue;
    take_content(text);
    if (failed_) return;
  }
  for (const ChunkToolCallSpans& entry : chunk.tool_calls) {
    if (!take_tool_call(entry, {})) return;
  }
}

bool StreamChunkParser::handle_tool_call(const Json& entry) {
  ChunkToolCallSpans spans;
  spans.index = non_negative_integer(find_member(entry, "index")).value_or(0);
  if (const auto id = non_empty_view(find_member(entry, "id"))) spans.id = *id;
  auto signature = non_empty_view(at_path(entry, {"extra_content", "google", "thought_signature"}));
  if (!signature) signature = non_empty_view(find_member(entry, "thought_signature"));
  auto name = non_empty_view(at_path(entry, {"function", "name"}));
  if (!name) name = non_empty_view(find_member(entry, "name"));
  if (name) spans.name = *name;
  const auto arguments = tool_arguments_text(at_path(entry, {"function", "arguments"}));
  if (arguments) spans.arguments = *arguments;
  return take_tool_call(spans, signature.value_or(std::string_view()));
}

bool StreamChunkParser::take_tool_call(const ChunkToolCallSpans& entry, std::string_view signature) {
  ++tool_delta_count_;
  const std::uint64_t index = entry.index;
  if (index >= limits_.max_tool_slots) {
    fail(provider_label_ + " stream tool-call index " + std::to_string(index) + " exceeds the limit of " +
         std::to_string(limits_.max_tool_slots) + " calls.");
    return false;
  }
  if (slots_.size() <= index) slots_.resize(index + 1);
  StreamToolSlot& slot = slots_[index];
  if (!slot) slot.emplace();
  ProviderToolCall& call = *slot;

  if (!entry.id.empty()) call.id.assign(entry.id);
  if (!call.thought_signature && !signature.empty()) call.thought_signature.emplace(signature);
  if (call.function.name.empty() && !entry.name.empty()) call.function.name.assign(entry.name);
  std::string added;
  if (!entry.arguments.empty()) {
    added = merge_tool_arguments(call.function.arguments, entry.arguments);
    if (!grow(added.size())) return false;
  }
  if (is_blank(call.id) && (!is_blank(call.function.name) || !is_blank(call.function.arguments))) {
    call.id = "call_synth_" + std::to_string(index);
  }
  if (!call.id.empty() || !call.function.name.empty() || !call.function.arguments.empty()) {
    emit(ToolCallDelta{call.id, call.function.name, std::move(added), static_cast<std::uint32_t>(index)});
    progress_ = true;
  }
  return true;
}

std::string StreamChunkParser::truncation_text() const {
  std::size_t chars = 0;
  for (char byte : content_) chars += is_continuation(static_cast<unsigned char>(byte)) ? 0 : 1;
  return "vantor.stream_truncated:content_chars=" + std::to_string(chars) +
         ";tool_deltas=" + std::to_string(tool_delta_count_) +
         ";finish=" + (finish_reason_.empty() ? std::string("(none)") : finish_reason_);
}

StreamedCompletion StreamChunkParser::completion(Json request_body) const {
  StreamedCompletion result;
  result.content = trimmed(content_);
  result.tool_calls = finish_streamed_tool_calls(slots_);
  result.model = model_.empty() ? requested_model_ : model_;
  result.reasoning = trimmed(reasoning_);
  result.raw_finish_reason = finish_reason_;
  result.finish_reason = !finish_reason_.empty() ? finish_reason_ : result.tool_calls.empty() ? "stop" : "tool_calls";
  result.request_body = std::move(request_body);
  if (!reasoning_details_.empty()) result.reasoning_details = Json(reasoning_details_);
  result.usage = usage_;
  return result;
}

}  // namespace quorvex::llm
