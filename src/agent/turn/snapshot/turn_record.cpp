#include "agent/turn/snapshot/turn_record.h"

#include <limits>
#include <map>
#include <utility>

#include "brain/stored_event_feed.h"
#include "records/description.h"
#include "records/loose_readers.h"
#include "records/member_readers.h"
#include "records/record_json.h"
#include "support/text.h"
#include "support/time.h"
#include "agent/turn/snapshot/snake_case_usage.h"
#include "agent/turn/world/turn_ids.h"

namespace quorvex::turn {

namespace {

std::uint32_t fresh_prompt_tokens(const llm::LlmUsage& usage) {
  return usage.prompt_tokens > usage.cached_tokens ? usage.prompt_tokens - usage.cached_tokens : 0;
}

std::string user_event_id(std::string_view turn_id) { return std::string(turn_id) + ":user"; }

// What stored turns, their user messages and their events say in their metadata, as far as a stored turn
// is read back: the flags count only when they are the flag true, the texts only when they are texts.
struct StoredMetadataMarks {
  std::optional<std::string> actor;
  bool cut_short = false;
  bool human_proxy = false;
  bool lite_interject = false;
  std::optional<std::string> model_content;
  bool reasoning = false;
  bool roduzazed_driven = false;
  std::optional<std::string> roduzazed_slot;
  std::optional<std::string> status;  // present: its text, or "" when it is no text
  bool via_roduzazed = false;
};

const records::RecordDescription<StoredMetadataMarks>& describe(records::Tag<StoredMetadataMarks>) {
  using R = StoredMetadataMarks;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("StoredMetadataMarks")
          .field("actor", &R::actor, Presence::kDefaulted, records::read_text_when_text)
          .field("cutShort", &R::cut_short, Presence::kDefaulted, records::read_true_flag)
          .field("humanProxy", &R::human_proxy, Presence::kDefaulted, records::read_true_flag)
          .field("liteInterject", &R::lite_interject, Presence::kDefaulted, records::read_true_flag)
          .field("modelContent", &R::model_content, Presence::kDefaulted, records::read_text_when_text)
          .field("reasoning", &R::reasoning, Presence::kDefaulted, records::read_true_flag)
          .field("roduzazedDriven", &R::roduzazed_driven, Presence::kDefaulted, records::read_true_flag)
          .field("roduzazedSlot", &R::roduzazed_slot, Presence::kDefaulted, records::read_text_when_text)
          .field("status", &R::status, Presence::kDefaulted, records::read_text_or_empty_when_present)
          .field("viaRoduzazed", &R::via_roduzazed, Presence::kDefaulted, records::read_true_flag);
  return description;
}

// What a stored event observed, as far as a stored turn is read back: the changes its tool completed.
struct StoredObservationMarks {
  std::vector<tools::wire::FileEditRecord> completed_changes;
};

const records::RecordDescription<StoredObservationMarks>& describe(records::Tag<StoredObservationMarks>) {
  using R = StoredObservationMarks;
  static const auto description = records::RecordDescription<R>("StoredObservationMarks")
                                      .field("completed_changes", &R::completed_changes, records::Presence::kDefaulted,
                                             tools::wire::read_file_edit_records);
  return description;
}

// A question of a stored ask call's arguments: its id and its prompt (else its question).
struct StoredQuestionMarks {
  std::optional<std::string> id;
  std::optional<std::string> prompt;
  std::optional<std::string> question;
};

const records::RecordDescription<StoredQuestionMarks>& describe(records::Tag<StoredQuestionMarks>) {
  using R = StoredQuestionMarks;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("StoredQuestionMarks")
          .field("id", &R::id, Presence::kDefaulted, records::read_text_when_text)
          .field("prompt", &R::prompt, Presence::kDefaulted, records::read_text_when_text)
          .field("question", &R::question, Presence::kDefaulted, records::read_text_when_text);
  return description;
}

// The arguments of a stored tool call, as far as a stored turn is read back: the questions it asked.
struct StoredArgumentMarks {
  std::vector<StoredQuestionMarks> questions;
};

const records::RecordDescription<StoredArgumentMarks>& describe(records::Tag<StoredArgumentMarks>) {
  using R = StoredArgumentMarks;
  static const auto description = records::RecordDescription<R>("StoredArgumentMarks")
                                      .field("questions", &R::questions, records::Presence::kDefaulted,
                                             records::read_records_of_list<StoredQuestionMarks>);
  return description;
}

// A stored message: the turn's "userMessage" or one of its raw events.
struct StoredMessageMarks {
  std::optional<std::string> content;
  StoredMetadataMarks metadata;
  StoredObservationMarks observation;
  std::optional<std::string> role;
  std::optional<std::string> type;
  // A tool event's: the tool, the call it belongs to, its status, its arguments and its result text.
  std::optional<std::string> name;
  std::optional<std::string> tool_call_id;
  std::optional<std::string> status;
  StoredArgumentMarks args;
  std::optional<std::string> result;

  bool is_message_of(std::string_view wanted_role) const { return type == "message" && role == wanted_role; }
};

const records::RecordDescription<StoredMessageMarks>& describe(records::Tag<StoredMessageMarks>) {
  using R = StoredMessageMarks;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("StoredMessageMarks")
          .field("content", &R::content, Presence::kDefaulted, records::read_text_when_text)
          .field("metadata", &R::metadata, Presence::kDefaulted, records::read_record_when_object<StoredMetadataMarks>)
          .field("observation", &R::observation, Presence::kDefaulted,
                 records::read_record_when_object<StoredObservationMarks>)
          .field("role", &R::role, Presence::kDefaulted, records::read_text_when_text)
          .field("type", &R::type, Presence::kDefaulted, records::read_text_when_text)
          .field("name", &R::name, Presence::kDefaulted, records::read_text_when_text)
          .field("toolCallId", &R::tool_call_id, Presence::kDefaulted, records::read_text_when_text)
          .field("status", &R::status, Presence::kDefaulted, records::read_text_when_text)
          .field("args", &R::args, Presence::kDefaulted, records::read_record_when_object<StoredArgumentMarks>)
          .field("result", &R::result, Presence::kDefaulted, records::read_text_when_text);
  return description;
}

constexpr std::string_view kAskToolName = "user_ask_question";

// The answers of an ask call's result text: one answer alone (the only question's, else a question
// unnamed), or "id: answer" pairs joined with "; " for the questions by their ids.
std::vector<StoredUserAnswer> read_ask_answers(const std::vector<StoredQuestionMarks>& questions,
                                               std::string_view result) {
  std::vector<std::pair<std::string, std::string>> asked;  // id, prompt
  for (const StoredQuestionMarks& question : questions) {
    std::string prompt = trimmed(question.prompt.value_or(""));
    if (prompt.empty()) prompt = trimmed(question.question.value_or(""));
    std::string id = trimmed(question.id.value_or(""));
    if (prompt.empty()) prompt = id;
    asked.emplace_back(std::move(id), std::move(prompt));
  }
  const auto asked_by_id = [&asked](std::string_view piece) -> const std::pair<std::string, std::string>* {
    for (const auto& question : asked) {
      if (!question.first.empty() && piece.starts_with(question.first + ": ")) return &question;
    }
    return nullptr;
  };
  std::vector<StoredUserAnswer> answers;
  const std::string text = trimmed(result);
  if (text.empty()) return answers;
  if (asked_by_id(text) == nullptr) {
    answers.push_back({asked.size() == 1 ? asked.front().second : std::string(), text});
    return answers;
  }
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find("; ", start);
    if (end == std::string::npos) end = text.size();
    const std::string_view piece = std::string_view(text).substr(start, end - start);
    if (const auto* question = asked_by_id(piece)) {
      answers.push_back({question->second, trimmed(piece.substr(question->first.size() + 2))});
    } else if (!answers.empty()) {
      answers.back().answer += "; " + std::string(piece);
    }
    start = end + 2;
  }
  std::erase_if(answers, [](const StoredUserAnswer& answer) { return answer.answer.empty(); });
  return answers;
}

// The fields of a stored turn that it is read back for; its events' other members (the tool results
// among them) are skipped, not copied.
struct StoredTurnMarks {
  bool completed = false;  // "completedAt" is a text
  std::optional<std::string> id;
  StoredMetadataMarks metadata;
  std::optional<std::vector<StoredMessageMarks>> raw_events;        // none when absent
  std::optional<std::vector<StoredMessageMarks>> raw_events_snake;  // "raw_events", read for the answer only
  std::optional<std::string> status;  // as StoredMetadataMarks::status
  std::optional<StoredMessageMarks> user_message;
};

const records::RecordDescription<StoredTurnMarks>& describe(records::Tag<StoredTurnMarks>) {
  using R = StoredTurnMarks;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("StoredTurnMarks")
          .field("completedAt", &R::completed, Presence::kDefaulted, records::read_is_text)
          .field("id", &R::id, Presence::kDefaulted, records::read_text_when_text)
          .field("metadata", &R::metadata, Presence::kDefaulted, records::read_record_when_object<StoredMetadataMarks>)
          .field("rawEvents", &R::raw_events, Presence::kDefaulted,
                 records::read_records_of_list_when_present<StoredMessageMarks>)
          .field("raw_events", &R::raw_events_snake, Presence::kDefaulted,
                 records::read_records_of_list_when_present<StoredMessageMarks>)
          .field("status", &R::status, Presence::kDefaulted, records::read_text_or_empty_when_present)
          .field("userMessage", &R::user_message, Presence::kDefaulted, records::read_record_or_none<StoredMessageMarks>);
  return description;
}

// The first "message" event of role "user", else "userMessage"; null when neither.
const StoredMessageMarks* user_message_of(const StoredTurnMarks& turn) {
  if (turn.raw_events) {
    for (const StoredMessageMarks& event : *turn.raw_events) {
      if (event.is_message_of("user")) return &event;
    }
  }
  return turn.user_message ? &*turn.user_message : nullptr;
}

bool written_by_proxy(const StoredMessageMarks& message) {
  return message.metadata.via_roduzazed || message.metadata.human_proxy || message.metadata.actor == "roduzazed";
}

std::string normalize_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return trimmed(out);
}

std::string model_content_text(const StoredMessageMarks& message) {
  const std::optional<std::string>& model_content = message.metadata.model_content;
  if (model_content && !model_content->empty()) return normalize_text(*model_content);
  return message.content ? normalize_text(*message.content) : std::string();
}

// The assistant's texts, the answer and the completed edits of the turn's events.
void read_turn_events(StoredTurnMarks& turn, StoredTurn& stored) {
  std::map<std::string, std::vector<StoredQuestionMarks>> asked;  // ask call id -> its questions
  if (turn.raw_events) {
    for (StoredMessageMarks& event : *turn.raw_events) {
      for (tools::wire::FileEditRecord& change : event.observation.completed_changes) {
        if (change.kind != "create") stored.edits.push_back(std::move(change));
      }
      // A question card the user answered: its questions are the call's, its answers the result's.
      if (event.name && trimmed(*event.name) == kAskToolName && event.tool_call_id) {
        if (event.type == "tool_call") {
          asked[trimmed(*event.tool_call_id)] = event.args.questions;
        } else if (event.type == "tool_result" && event.status == "done" && event.result) {
          const auto questions = asked.find(trimmed(*event.tool_call_id));
          const std::vector<StoredQuestionMarks> none;
          for (StoredUserAnswer& answer :
               read_ask_answers(questions != asked.end() ? questions->second : none, *event.result))
            stored.user_answers.push_back(std::move(answer));
        }
      }
      if (!event.is_message_of("assistant") || event.metadata.reasoning) continue;
      std::string text = event.content ? normalize_text(*event.content) : std::string();
      if (!text.empty() && event.metadata.cut_short) text += "\n\n" + std::string(kCutReplyNote);
      if (!text.empty()) stored.replies.push_back(std::move(text));
    }
  }
  // The answer is read as the turn's next turn has always read it: any event of the role, trimmed only.
  const auto& events = turn.raw_events ? turn.raw_events : turn.raw_events_snake;
  if (!events) return;
  for (const StoredMessageMarks& event : *events) {
    if (!event.role || trim_white_space(*event.role) != "assistant" || event.metadata.reasoning) continue;
    std::string content = event.content ? trimmed(*event.content) : std::string();
    if (!content.empty() && event.metadata.cut_short) content += "\n\n" + std::string(kCutReplyNote);
    if (!content.empty()) stored.answer = std::move(content);
  }
}

std::optional<std::string> non_blank_slot(const std::optional<std::string>& slot) {
  if (!slot) return std::nullopt;
  std::string text = trimmed(*slot);
  if (text.empty()) return std::nullopt;
  return text;
}

// The metadata of the user message of a stored turn: what the model got instead of the user's text,
// and the marks of a message the Roduzazed wrote for the user.
struct UserMessageMetadata {
  std::optional<std::string> model_content;
  std::optional<bool> via_roduzazed;
  std::optional<bool> human_proxy;
  std::optional<std::string> actor;

  bool empty() const { return !model_content && !via_roduzazed && !human_proxy && !actor; }
};

const records::RecordDescription<UserMessageMetadata>& describe(records::Tag<UserMessageMetadata>) {
  using R = UserMessageMetadata;
  static const auto description = records::RecordDescription<R>("UserMessageMetadata")
                                      .optional("modelContent", &R::model_content)
                                      .omit_when_absent()
                                      .optional("viaRoduzazed", &R::via_roduzazed)
                                      .omit_when_absent()
                                      .optional("humanProxy", &R::human_proxy)
                                      .omit_when_absent()
                                      .optional("actor", &R::actor)
                                      .omit_when_absent();
  return description;
}

// What an assistant message says in its metadata: the last round that spoke tells of the finished turn
// (its lane, model, completion and usage), and a reply a failure cut short says so.
struct AssistantMessageMetadata {
  std::optional<std::string> feed_lane;
  std::optional<bool> streaming;
  std::optional<bool> pending;
  std::optional<std::string> model;
  std::optional<std::string> turn_completed_at;
  std::optional<SnakeCaseUsage> usage;
  bool cut_short = false;

  bool empty() const { return !turn_completed_at && !cut_short; }
};

const records::RecordDescription<AssistantMessageMetadata>& describe(records::Tag<AssistantMessageMetadata>) {
  using R = AssistantMessageMetadata;
  static const auto description = records::RecordDescription<R>("AssistantMessageMetadata")
                                      .optional("feedLane", &R::feed_lane)
                                      .omit_when_absent()
                                      .optional("streaming", &R::streaming)
                                      .omit_when_absent()
                                      .optional("pending", &R::pending)
                                      .omit_when_absent()
                                      .optional("model", &R::model)
                                      .omit_when_absent()
                                      .optional("turnCompletedAt", &R::turn_completed_at)
                                      .omit_when_absent()
                                      .optional("usage", &R::usage)
                                      .omit_when_absent()
                                      .defaulted("cutShort", &R::cut_short)
                                      .omit_when_empty();
  return description;
}

// The metadata of the last assistant message of a turn finished at `completed_at`.
AssistantMessageMetadata closing_metadata(const TurnSnapshotState& state, const std::string& completed_at) {
  SnakeCaseUsage snake_usage = snake_case_usage(state.usage);
  snake_usage.fresh_prompt_tokens = fresh_prompt_tokens(state.usage);
  return AssistantMessageMetadata{"durable", false, false, state.model, completed_at, snake_usage};
}

// The user's "message" event of a stored turn.
struct UserMessageEvent {
  std::string id;
  std::string type = "message";
  std::string role = "user";
  std::string content;
  std::string created_at;
  std::optional<Json> images;
  std::optional<UserMessageMetadata> metadata;
};

const records::RecordDescription<UserMessageEvent>& describe(records::Tag<UserMessageEvent>) {
  using R = UserMessageEvent;
  static const auto description = records::RecordDescription<R>("UserMessageEvent")
                                      .required("id", &R::id)
                                      .required("type", &R::type)
                                      .required("role", &R::role)
                                      .required("content", &R::content)
                                      .required("createdAt", &R::created_at)
                                      .optional("images", &R::images)
                                      .omit_when_absent()
                                      .optional("metadata", &R::metadata)
                                      .omit_when_absent();
  return description;
}

// The "message" event of an assistant round that spoke: its reasoning, and for the last round that spoke,
// the closing metadata.
struct AssistantMessageEvent {
  std::string id;
  std::string type = "message";
  std::string role = "assistant";
  std::string content;
  std::string created_at;
  std::optional<std::string> reasoning;
  std::optional<AssistantMessageMetadata> metadata;
};

const records::RecordDescription<AssistantMessageEvent>& describe(records::Tag<AssistantMessageEvent>) {
  using R = AssistantMessageEvent;
  static const auto description = records::RecordDescription<R>("AssistantMessageEvent")
                                      .required("id", &R::id)
                                      .required("type", &R::type)
                                      .required("role", &R::role)
                                      .required("content", &R::content)
                                      .required("createdAt", &R::created_at)
                                      .optional("reasoning", &R::reasoning)
                                      .omit_when_absent()
                                      .optional("metadata", &R::metadata)
                                      .omit_when_absent();
  return description;
}

// The usage of a stored turn under its camel-case names.
struct TurnTokenUsage {
  std::uint32_t prompt = 0;
  std::uint32_t completion = 0;
  std::uint32_t total = 0;
  std::uint32_t cached = 0;
  std::uint32_t fresh_prompt = 0;
  double cost = 0.0;  // null when not finite
};

const records::RecordDescription<TurnTokenUsage>& describe(records::Tag<TurnTokenUsage>) {
  using R = TurnTokenUsage;
  static const auto description = records::RecordDescription<R>("TurnTokenUsage")
                                      .required("prompt", &R::prompt)
                                      .required("completion", &R::completion)
                                      .required("total", &R::total)
                                      .required("cached", &R::cached)
                                      .required("freshPrompt", &R::fresh_prompt)
                                      .required("cost", &R::cost);
  return description;
}

// The user message of a stored turn; its metadata is null when it has none.
struct StoredUserMessage {
  std::string id;
  std::string content;
  std::optional<UserMessageMetadata> metadata;
  std::string created_at;
  std::optional<Json> images;
};

const records::RecordDescription<StoredUserMessage>& describe(records::Tag<StoredUserMessage>) {
  using R = StoredUserMessage;
  static const auto description = records::RecordDescription<R>("StoredUserMessage")
                                      .required("id", &R::id)
                                      .required("content", &R::content)
                                      .optional("metadata", &R::metadata)
                                      .required("createdAt", &R::created_at)
                                      .optional("images", &R::images)
                                      .omit_when_absent();
  return description;
}

// The stored turn a finished turn leaves. Its writer is written by hand, not by the records engine, so
// that the events and the model-call traces (which hold every request body) move into the stored turn
// rather than being copied.
struct TurnRecord {
  std::string id;
  StoredUserMessage user_message;
  std::string started_at;
  std::string completed_at;
  std::string model;
  std::uint32_t tool_count = 0;
  TurnTokenUsage token_usage;
  std::vector<Json> raw_events;
  std::vector<Json> model_call_traces;
  TurnEndMetadata metadata;
};

Json write_turn_record(TurnRecord&& record) {
  return Json{{"id", std::move(record.id)},
              {"userMessage", records::to_json_value(record.user_message)},
              {"startedAt", std::move(record.started_at)},
              {"completedAt", std::move(record.completed_at)},
              {"model", std::move(record.model)},
              {"toolCount", record.tool_count},
              {"tokenUsage", records::to_json_value(record.token_usage)},
              {"rawEvents", Json(std::move(record.raw_events))},
              {"modelCallTraces", Json(std::move(record.model_call_traces))},
              {"metadata", records::to_json_value(record.metadata)}};
}

constexpr std::string_view kStoppedByYou = "Stopped by you.";

// What marking a stored event stopped reads of it: its role (trimmed).
struct StoredEventRole {
  std::optional<std::string> role;
  std::optional<std::string> type;
};

const records::RecordDescription<StoredEventRole>& describe(records::Tag<StoredEventRole>) {
  using R = StoredEventRole;
  static const auto description =
      records::RecordDescription<R>("StoredEventRole")
          .field("role", &R::role, records::Presence::kDefaulted, records::read_text_when_text)
          .field("type", &R::type, records::Presence::kDefaulted, records::read_text_when_text);
  return description;
}

// ... and of its metadata: when its turn completed.
struct StoredCompletionTime {
  std::optional<std::string> turn_completed_at;
};

const records::RecordDescription<StoredCompletionTime>& describe(records::Tag<StoredCompletionTime>) {
  using R = StoredCompletionTime;
  static const auto description = records::RecordDescription<R>("StoredCompletionTime")
                                      .field("turnCompletedAt", &R::turn_completed_at, records::Presence::kDefaulted,
                                             records::read_text_when_text);
  return description;
}

// The marks a stopped turn's last assistant event gets in its metadata.
struct StoppedEventMarks {
  bool stopped = true;
  std::string error;
  std::optional<std::string> turn_completed_at;
};

const records::RecordDescription<StoppedEventMarks>& describe(records::Tag<StoppedEventMarks>) {
  using R = StoppedEventMarks;
  static const auto description = records::RecordDescription<R>("StoppedEventMarks")
                                      .required("stopped", &R::stopped)
                                      .required("error", &R::error)
                                      .optional("turnCompletedAt", &R::turn_completed_at)
                                      .omit_when_absent();
  return description;
}

// The mark a failed turn's last assistant event gets in its metadata.
struct FailedEventMark {
  std::string error;
};

const records::RecordDescription<FailedEventMark>& describe(records::Tag<FailedEventMark>) {
  using R = FailedEventMark;
  static const auto description = records::RecordDescription<R>("FailedEventMark").required("error", &R::error);
  return description;
}

// The mark a tool event of a later wake gets in its metadata: the wake it came in.
struct WakeIndexMark {
  std::uint32_t wake_index = 0;
};

const records::RecordDescription<WakeIndexMark>& describe(records::Tag<WakeIndexMark>) {
  static const auto description =
      records::RecordDescription<WakeIndexMark>("WakeIndexMark").required("wakeIndex", &WakeIndexMark::wake_index);
  return description;
}

// The metadata of an event, made an object when it has none; null when it holds something else.
Json* event_metadata(Json& event) {
  Json& metadata = event["metadata"];
  if (metadata.is_null()) metadata = Json::object();
  return metadata.is_object() ? &metadata : nullptr;
}

// The marks written over the metadata of an event (event_metadata), unless it holds something else.
template <class Marks>
void mark_event(Json& event, const Marks& marks) {
  if (Json* metadata = event_metadata(event)) metadata->update(records::to_json_value(marks));
}

UserMessageMetadata user_message_metadata(const TurnSnapshotState& state) {
  UserMessageMetadata metadata;
  if (state.model_content) {
    std::string content = trimmed(*state.model_content);
    if (!content.empty() && content != trim_white_space(state.user_text)) metadata.model_content = std::move(content);
  }
  if (state.origin == records::TurnOrigin::kOrchestrator) {
    metadata.via_roduzazed = true;
    metadata.human_proxy = true;
    metadata.actor = "roduzazed";
  }
  return metadata;
}
}  // namespace

bool is_assistant_event(const Json& event) {
  if (!event.is_object()) return false;
  const auto role = records::read_loose_record<StoredEventRole>(event).role;
  return role && trim_white_space(*role) == "assistant";
}

namespace {

// What telling a silent reply event reads of it: its role, its text, and its metadata's stop marks.
struct SilentReplyStop {
  bool stopped = false;
  std::optional<std::string> error;
};

const records::RecordDescription<SilentReplyStop>& describe(records::Tag<SilentReplyStop>) {
  using R = SilentReplyStop;
  static const auto description =
      records::RecordDescription<R>("SilentReplyStop")
          .field("stopped", &R::stopped, records::Presence::kDefaulted, records::read_true_flag)
          .field("error", &R::error, records::Presence::kDefaulted, records::read_text_when_text);
  return description;
}

struct SilentReplyMarks {
  std::optional<std::string> role;
  std::optional<std::string> content;
  SilentReplyStop metadata;
};

const records::RecordDescription<SilentReplyMarks>& describe(records::Tag<SilentReplyMarks>) {
  using R = SilentReplyMarks;
  static const auto description =
      records::RecordDescription<R>("SilentReplyMarks")
          .field("role", &R::role, records::Presence::kDefaulted, records::read_text_when_text)
          .field("content", &R::content, records::Presence::kDefaulted, records::read_text_when_text)
          .field("metadata", &R::metadata, records::Presence::kDefaulted, records::read_record_when_object<SilentReplyStop>);
  return description;
}

}  // namespace

bool is_silent_cut_off(const Json& event, std::string_view cut_off) {
  if (!event.is_object()) return false;
  const SilentReplyMarks marks = records::read_loose_record<SilentReplyMarks>(event);
  return marks.role && trim_white_space(*marks.role) == "assistant" && marks.content &&
         trim_white_space(*marks.content).empty() && marks.metadata.stopped && marks.metadata.error == cut_off;
}

bool is_tool_call_event(const Json& event) {
  if (!event.is_object()) return false;
  return records::read_loose_record<StoredEventRole>(event).type == "tool_call";
}

void mark_event_stopped(Json& event, const std::optional<std::string>& error) {
  Json* metadata = event_metadata(event);
  if (metadata == nullptr) return;
  const std::string reason = error ? trimmed(*error) : std::string();
  StoppedEventMarks marks{true, reason.empty() ? std::string(kStoppedByYou) : reason, std::nullopt};
  const auto completed = records::read_loose_record<StoredCompletionTime>(*metadata).turn_completed_at;
  if (!completed || trim_white_space(*completed).empty()) marks.turn_completed_at = now_rfc3339();
  metadata->update(records::to_json_value(marks));
}

namespace {

// A turn's end (a stop or a failure) is kept on its last assistant event; a turn that ended before it said
// anything gets an assistant event of its own to carry it.
template <class Mark>
void keep_end_mark(std::vector<Json>& events, const TurnSnapshotState& state, const std::string& completed_at,
                   const Mark& mark) {
  for (auto event = events.rbegin(); event != events.rend(); ++event) {
    if (!is_assistant_event(*event)) continue;
    mark(*event);
    return;
  }
  events.push_back(silent_reply_event(state, state.segments.size(), completed_at));
  mark(events.back());
}

}  // namespace

Json snapshot_user_metadata(const TurnSnapshotState& state) {
  return records::to_json_value(user_message_metadata(state));
}

const records::RecordDescription<TurnEndMetadata>& describe(records::Tag<TurnEndMetadata>) {
  using R = TurnEndMetadata;
  static const auto description = records::RecordDescription<R>("TurnEndMetadata")
                                      .required("status", &R::status)
                                      .defaulted("stopped", &R::stopped)
                                      .omit_when_empty()
                                      .optional("error", &R::error)
                                      .omit_when_absent()
                                      .defaulted("live", &R::live)
                                      .omit_when_empty();
  return description;
}

TurnEndMetadata turn_end_metadata(std::string_view status, const std::optional<std::string>& error) {
  return TurnEndMetadata{std::string(status), status == "cancelled", error, false};
}

Json turn_user_event(const TurnSnapshotState& state) {
  std::optional<UserMessageMetadata> metadata;
  if (UserMessageMetadata user_metadata = user_message_metadata(state); !user_metadata.empty())
    metadata = std::move(user_metadata);
  return records::to_json_value(UserMessageEvent{user_event_id(state.turn_id), "message", "user", state.user_text,
                                                 state.started_at, state.images, std::move(metadata)});
}

void append_round_events(std::vector<Json>& events, const TurnSnapshotState& state, const AssistantSegment& segment,
                         std::size_t index, const std::string* completed_at) {
  const std::uint32_t round =
      index < std::numeric_limits<std::uint32_t>::max() ? static_cast<std::uint32_t>(index + 1)
                                                        : std::numeric_limits<std::uint32_t>::max();
  if (!segment.content.empty()) {
    AssistantMessageEvent event;
    event.id = mint_assistant_live_id("", state.turn_id, round);
    event.content = segment.content;
    event.created_at = state.started_at;
    if (!segment.reasoning.empty()) event.reasoning = segment.reasoning;
    AssistantMessageMetadata metadata;
    if (completed_at != nullptr) metadata = closing_metadata(state, *completed_at);
    // A reply a failure cut short says so, for the chat and for the turns after it.
    metadata.cut_short = segment.cut_short;
    if (!metadata.empty()) event.metadata = std::move(metadata);
    events.push_back(records::to_json_value(event));
  }
  for (const Json& tool_event : segment.tool_events) {
    for (Json& item : brain::tool_event_feed_item(tool_event, state.started_at)) {
      if (segment.wake_index > 0 && item.is_object()) mark_event(item, WakeIndexMark{segment.wake_index});
      events.push_back(std::move(item));
    }
  }
}

Json turn_record_of(const TurnSnapshotState& state, const TurnEndMetadata& end, std::string completed_at,
                    std::vector<Json> raw_events, std::vector<Json> model_call_traces) {
  std::optional<UserMessageMetadata> metadata;
  if (UserMessageMetadata user_metadata = user_message_metadata(state); !user_metadata.empty())
    metadata = std::move(user_metadata);
  const llm::LlmUsage& usage = state.usage;
  TurnRecord record;
  record.id = state.turn_id;
  record.started_at = state.started_at;
  record.completed_at = std::move(completed_at);
  record.model = state.model;
  record.tool_count = state.tool_count;
  record.token_usage = TurnTokenUsage{usage.prompt_tokens, usage.completion_tokens, usage.total_tokens,
                                      usage.cached_tokens,  fresh_prompt_tokens(usage), usage.cost};
  record.user_message =
      StoredUserMessage{user_event_id(state.turn_id), state.user_text, std::move(metadata), state.started_at, state.images};
  record.raw_events = std::move(raw_events);
  record.model_call_traces = std::move(model_call_traces);
  record.metadata = end;
  return write_turn_record(std::move(record));
}

std::optional<std::size_t> last_spoken_round(const std::vector<AssistantSegment>& segments) {
  for (std::size_t i = segments.size(); i > 0; --i) {
    if (!segments[i - 1].content.empty()) return i - 1;
  }
  return std::nullopt;
}

std::optional<std::string> failure_reason(const TurnEndMetadata& end) {
  if (end.stopped || end.status != "failed" || !end.error) return std::nullopt;
  std::string reason = trimmed(*end.error);
  if (reason.empty()) return std::nullopt;
  return reason;
}

void mark_event_failed(Json& event, const std::string& reason) {
  mark_event(event, FailedEventMark{reason});
}

Json silent_reply_event(const TurnSnapshotState& state, std::size_t rounds, const std::string& completed_at) {
  AssistantMessageEvent event;
  event.id = mint_assistant_live_id("", state.turn_id,
                                    rounds < std::numeric_limits<std::uint32_t>::max()
                                        ? static_cast<std::uint32_t>(rounds + 1)
                                        : std::numeric_limits<std::uint32_t>::max());
  event.created_at = state.started_at;
  event.metadata = closing_metadata(state, completed_at);
  return records::to_json_value(event);
}


Json snapshot_turn_record(TurnSnapshotState& state, const TurnEndMetadata& end) {
  const std::string completed_at = now_rfc3339();
  std::vector<Json> raw_events;
  raw_events.push_back(turn_user_event(state));
  const std::optional<std::size_t> last_spoken = last_spoken_round(state.segments);
  for (std::size_t i = 0; i < state.segments.size(); ++i)
    append_round_events(raw_events, state, state.segments[i], i, i == last_spoken ? &completed_at : nullptr);
  if (end.stopped) {
    keep_end_mark(raw_events, state, completed_at, [&end](Json& event) { mark_event_stopped(event, end.error); });
  } else if (const auto reason = failure_reason(end)) {
    keep_end_mark(raw_events, state, completed_at, [&reason](Json& event) { mark_event_failed(event, *reason); });
  }
  return turn_record_of(state, end, completed_at, std::move(raw_events), std::exchange(state.model_call_traces, {}));
}

StoredTurn read_stored_turn(const Json& turn) {
  StoredTurnMarks marks = records::read_loose_record<StoredTurnMarks>(turn);
  const StoredMessageMarks* user_message = marks.user_message ? &*marks.user_message : nullptr;
  const StoredMetadataMarks no_marks;
  const StoredMetadataMarks& user_marks = user_message != nullptr ? user_message->metadata : no_marks;
  StoredTurn stored;
  stored.id = marks.id.value_or("");
  stored.completed = marks.completed;
  if (const auto& status = marks.metadata.status ? marks.metadata.status : marks.status) stored.status = trimmed(*status);
  if (marks.metadata.roduzazed_driven || user_marks.roduzazed_driven) stored.driver = records::TurnDriver::kOrchestrator;
  stored.coding_slot = non_blank_slot(marks.metadata.roduzazed_slot);
  if (!stored.coding_slot) stored.coding_slot = non_blank_slot(user_marks.roduzazed_slot);
  const StoredMessageMarks* message = user_message_of(marks);
  stored.lite_interject =
      marks.metadata.lite_interject || user_marks.lite_interject || (message && message->metadata.lite_interject);
  if (message != nullptr) {
    stored.user_message_by_proxy = written_by_proxy(*message);
    stored.user_text = model_content_text(*message);
    if (message->content) stored.user_content = normalize_text(*message->content);
  }
  read_turn_events(marks, stored);
  return stored;
}

StoredThread read_stored_thread(const Json& thread) {
  StoredThread stored;
  if (const Json* turns = array_member(thread, "turns")) {
    stored.turns.reserve(turns->size());
    for (const Json& turn : *turns) stored.turns.push_back(read_stored_turn(turn));
  }
  return stored;
}

}  // namespace quorvex::turn
