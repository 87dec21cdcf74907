#include "agent/loop/end/host_turn_seal.h"

#include <utility>

namespace quorvex::host_turn {

const records::RecordDescription<HostTurnSeal>& describe(records::Tag<HostTurnSeal>) {
  using R = HostTurnSeal;
  static const auto description = records::RecordDescription<R>("HostTurnSeal")
                                      .required("jobId", &R::job_id)
                                      .required("threadId", &R::thread_id)
                                      .required("chatId", &R::chat_id)
                                      .required("mode", &R::mode)
                                      .required("roduzazedDriven", &R::roduzazed_driven)
                                      .optional("windowLabel", &R::window_label)
                                      .omit_when_absent()
                                      .optional("roduzazedSlot", &R::roduzazed_slot)
                                      .omit_when_absent()
                                      .required("sessionId", &R::session_id)
                                      .optional("turnId", &R::turn_id)
                                      .omit_when_absent()
                                      .optional("assistantLiveId", &R::assistant_live_id)
                                      .omit_when_absent()
                                      .required("status", &R::status)
                                      .optional("error", &R::error)
                                      .omit_when_absent()
                                      .optional("assistantText", &R::assistant_text)
                                      .omit_when_absent()
                                      .optional("reasoning", &R::reasoning)
                                      .omit_when_absent()
                                      .optional("usage", &R::usage)
                                      .omit_when_absent()
                                      .required("aggregateUsage", &R::aggregate_usage)
                                      .optional("turnReceipt", &R::turn_receipt)
                                      .omit_when_absent()
                                      .optional("llm", &R::llm)
                                      .omit_when_absent();
  return description;
}

HostTurnSeal seal_of_head(const feed::HostTurnContextHead& head, std::string session_id) {
  HostTurnSeal seal;
  seal.job_id = head.job_id;
  seal.thread_id = head.thread_id;
  seal.chat_id = head.chat_id;
  seal.mode = head.mode;
  seal.roduzazed_driven = head.roduzazed_driven;
  seal.window_label = head.window_label;
  seal.roduzazed_slot = head.roduzazed_slot;
  seal.session_id = std::move(session_id);
  return seal;
}

}  // namespace quorvex::host_turn
