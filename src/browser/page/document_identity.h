#pragma once
// The identity of the document a page shows: the backend node id of its root, which changes with
// every new document, so element refs of an older page can be told apart.

#include <cstdint>

#include "browser/cdp/cdp_page_connection.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::browser {

// "Chrome returned no document identity." when the reply lacks it.
runtime::Task<Result<std::uint64_t>> read_document_identity(CdpPageConnection& page);
// The same as a call to send in a batch (cdp_requests), and the identity its reply gives.
CdpCall document_identity_call();
Result<std::uint64_t> document_identity_of(const Result<Json>& reply);

}  // namespace quorvex::browser
