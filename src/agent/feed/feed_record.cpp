#include "agent/feed/feed_record.h"

#include "records/record_json.h"

namespace quorvex::feed {

const records::RecordDescription<FeedEnvelope>& describe(records::Tag<FeedEnvelope>) {
  using R = FeedEnvelope;
  static const auto description = records::RecordDescription<R>("FeedEnvelope")
                                      .required("jobId", &R::job_id)
                                      .required("threadId", &R::thread_id)
                                      .required("chatId", &R::chat_id)
                                      .required("sessionId", &R::session_id)
                                      .required("turnId", &R::turn_id)
                                      .required("wakeIndex", &R::wake_index)
                                      .optional("assistantLiveId", &R::assistant_live_id)
                                      .omit_when_absent()
                                      .required("mode", &R::mode)
                                      .optional("roduzazedDriven", &R::roduzazed_driven)
                                      .omit_when_absent()
                                      .optional("roduzazedSlot", &R::roduzazed_slot)
                                      .omit_when_absent()
                                      .defaulted("viaRoduzazed", &R::via_roduzazed)
                                      .omit_when_empty()
                                      .optional("windowLabel", &R::window_label)
                                      .omit_when_absent();
  return description;
}

const records::RecordDescription<TextDelta>& describe(records::Tag<TextDelta>) {
  using R = TextDelta;
  static const auto description = records::RecordDescription<R>("TextDelta")
                                      .required("kind", &R::kind)
                                      .required("content", &R::content)
                                      .defaulted("fragment", &R::fragment)
                                      .omit_when_empty();
  return description;
}

const records::RecordDescription<RevealFrameDelta>& describe(records::Tag<RevealFrameDelta>) {
  using R = RevealFrameDelta;
  static const auto description = records::RecordDescription<R>("RevealFrameDelta")
                                      .required("kind", &R::kind)
                                      .required("content", &R::content)
                                      .required("fragment", &R::fragment)
                                      .required("reveal", &R::reveal)
                                      .required("ingestClosed", &R::ingest_closed)
                                      .required("revealComplete", &R::reveal_complete);
  return description;
}

const records::RecordDescription<ToolCallPieceDelta>& describe(records::Tag<ToolCallPieceDelta>) {
  using R = ToolCallPieceDelta;
  static const auto description = records::RecordDescription<R>("ToolCallPieceDelta")
                                      .required("kind", &R::kind)
                                      .required("id", &R::id)
                                      .required("name", &R::name)
                                      .required("arguments", &R::arguments)
                                      .required("index", &R::index);
  return description;
}

const records::RecordDescription<AttemptStartDelta>& describe(records::Tag<AttemptStartDelta>) {
  using R = AttemptStartDelta;
  static const auto description = records::RecordDescription<R>("AttemptStartDelta")
                                      .required("kind", &R::kind)
                                      .defaulted("continueReasoning", &R::continue_reasoning)
                                      .omit_when_empty();
  return description;
}

const records::RecordDescription<AbandonRunningPaintsDelta>& describe(records::Tag<AbandonRunningPaintsDelta>) {
  using R = AbandonRunningPaintsDelta;
  static const auto description = records::RecordDescription<R>("AbandonRunningPaintsDelta")
                                      .required("kind", &R::kind)
                                      .required("ids", &R::ids);
  return description;
}

}  // namespace quorvex::feed
