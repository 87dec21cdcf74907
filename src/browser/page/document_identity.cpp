#include "browser/page/document_identity.h"

namespace quorvex::browser {

runtime::Task<Result<std::uint64_t>> read_document_identity(CdpPageConnection& page) {
  Json params{{"depth", 0}, {"pierce", false}};
  auto document = co_await cdp_request(page, "DOM.getDocument", std::move(params));
  if (!document) co_return Err(document);
  const Json* root = find_member(*document, "root");
  const Json* id = root != nullptr ? find_member(*root, "backendNodeId") : nullptr;
  if (id == nullptr || !id->is_number_integer() || id->get<std::int64_t>() < 0) {
    co_return Err("Chrome returned no document identity.");
  }
  co_return id->get<std::uint64_t>();
}

}  // namespace quorvex::browser
