#pragma once
// What the concurrent-streams bench hands each stream request: the one
// transfer loop that drives every exchange.

#include "http/transfer_loop.h"
#include "llm/stream_chat.h"

namespace quorvex::bench {

struct ConcurrentStreamClient {
  static constexpr const char* kName = "one transfer loop";
  void prepare(llm::StreamChatRequest& request) { request.transfers = loop.client(); }
  http::TransferLoop loop;
};

}  // namespace quorvex::bench
