#include "brain/trace_request_sharing.h"

#include <cstdint>
#include <utility>

#include "brain/store_helpers.h"

namespace quorvex::brain {
namespace {

constexpr std::string_view kRequestMember = "rawRequestBody";

Json* request_body(Json& trace) {
  if (!trace.is_object()) return nullptr;
  const auto body = trace.find(kRequestMember);
  return body != trace.end() && body->is_object() ? &*body : nullptr;
}

const Json* request_body(const Json& trace) {
  const Json* body = find_member(trace, kRequestMember);
  return body != nullptr && body->is_object() ? body : nullptr;
}

// The request list a trace holds whole, to change; null when it has none or shares it.
Json* whole_list(Json& trace) {
  Json* body = request_body(trace);
  if (body == nullptr) return nullptr;
  const auto messages = body->find("messages");
  return messages != body->end() && messages->is_array() ? &*messages : nullptr;
}

}  // namespace

bool shares_request_list(const Json& trace) {
  const Json* body = request_body(trace);
  return body != nullptr && body->contains(kMessagesSharedWithNext);
}

void share_turn_request_messages(std::vector<Json>& traces) {
  const Json* next = nullptr;  // the whole list of the nearest later trace that has one
  Json held;                   // that list, once its trace shares
  for (std::size_t i = traces.size(); i-- > 0;) {
    if (shares_request_list(traces[i])) return;
    Json* list = whole_list(traces[i]);
    if (list == nullptr) continue;
    if (next == nullptr) {
      next = list;  // the latest list stays whole
      continue;
    }
    Json whole = std::move(*list);
    std::size_t shared = 0;
    while (shared < whole.size() && shared < next->size() && whole[shared] == (*next)[shared]) ++shared;
    Json after = Json::array();
    for (std::size_t k = shared; k < whole.size(); ++k) after.push_back(whole[k]);
    Json& body = *request_body(traces[i]);
    body.erase("messages");
    body[kMessagesSharedWithNext] = shared;
    body[kMessagesAfterShared] = std::move(after);
    held = std::move(whole);  // the trace before this one shares with this list
    next = &held;
  }
}

const Json* whole_request_list(const Json& trace) {
  const Json* body = request_body(trace);
  return body != nullptr ? array_member(*body, "messages") : nullptr;
}

std::optional<Json> whole_request_list_of(const Json& trace, const Json* next) {
  const Json* body = request_body(trace);
  if (body == nullptr || next == nullptr || !next->is_array()) return std::nullopt;
  const std::optional<std::int64_t> shared = json_int64(find_member(*body, kMessagesSharedWithNext));
  const Json* after = array_member(*body, kMessagesAfterShared);
  if (!shared || *shared < 0 || after == nullptr || static_cast<std::size_t>(*shared) > next->size()) {
    return std::nullopt;
  }
  Json messages = Json::array();
  auto& list = messages.get_ref<Json::array_t&>();
  list.reserve(static_cast<std::size_t>(*shared) + after->size());
  list.insert(list.end(), next->begin(), next->begin() + static_cast<std::ptrdiff_t>(*shared));
  list.insert(list.end(), after->begin(), after->end());
  return messages;
}

}  // namespace quorvex::brain
