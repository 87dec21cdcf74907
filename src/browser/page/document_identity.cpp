#include "browser/page/document_identity.h"

namespace quorvex::browser {

CdpCall document_identity_call() { return CdpCall{"DOM.getDocument", Json{{"depth", 0}, {"pierce", false}}}; }

Result<std::uint64_t> document_identity_of(const Result<Json>& reply) {
  if (!reply) return Err(reply);
  const Json* root = find_member(*reply, "root");
  const Json* id = root != nullptr ? find_member(*root, "backendNodeId") : nullptr;
  if (id == nullptr || !id->is_number_integer() || id->get<std::int64_t>() < 0) {
    return Err("Chrome returned no document identity.");
  }
  return id->get<std::uint64_t>();
}

runtime::Task<Result<std::uint64_t>> read_document_identity(CdpPageConnection& page) {
  CdpCall call = document_identity_call();
  co_return document_identity_of(co_await cdp_request(page, std::move(call.method), std::move(call.params)));
}

}  // namespace quorvex::browser
