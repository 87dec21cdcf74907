// Fuzz target of the HTTP server's request reading: any bytes, cut into pieces of any size as a
// connection receives them, read to the same requests and the same failure as the bytes taken at
// once (a fault may show before the request is complete in one of the two, and a request with two
// faults may be refused for either).
//
// Input: one byte for the piece size (1 to 64), one for the head limit (64 to 4096 bytes), one for
// the body limit (0 to 8160 bytes), then the bytes a client sends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/http_request_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  quorvex::net::HttpServerLimits limits;
  const std::size_t piece = data[0] % 64 + 1;
  limits.max_header_bytes = 64 + static_cast<std::size_t>(data[1]) * 16;
  limits.max_body_bytes = static_cast<std::size_t>(data[2]) * 32;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 3, size - 3);

  const auto whole = quorvex::net::parse_http_requests(bytes, limits, bytes.size() + 1);
  const auto cut = quorvex::net::parse_http_requests(bytes, limits, piece);
  if (whole.requests != cut.requests || whole.first_target != cut.first_target) std::abort();
  // A fault is found in the same request either way, except that one reading may find it before
  // the request is complete while the other waits for the rest.
  // Which refusal may differ for a head both malformed and over the limit, or a malformed chunk
  // over the body limit: where the parser stands when it looks depends on the cut.
  const auto refused = [](const quorvex::net::HttpParseRun& run) {
    return run.failure != quorvex::net::HttpReadFailure::kClosed;
  };
  if (whole.failed && cut.failed && refused(whole) != refused(cut)) std::abort();
  if (whole.failed != cut.failed && !(whole.failed ? cut.waiting : whole.waiting)) std::abort();
  return 0;
}
