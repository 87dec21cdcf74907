#pragma once
// The head of an answer as sent on the wire. Headers a handler adds are checked: a name that is not
// an HTTP token, a value holding a line break or NUL, and the framing headers the server sets
// itself (Content-Length, Transfer-Encoding, Connection) are left out, so no handler can split an
// answer or break the connection's framing.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/http_server.h"

namespace quorvex::net {

struct HttpHeadFields {
  unsigned status = 200;
  std::string_view content_type;
  const std::vector<HttpHeader>* headers = nullptr;
  std::optional<std::size_t> content_length;  // none for a streamed answer
  bool close = false;                         // "Connection: close"
  bool keep_alive_header = false;             // "Connection: keep-alive" (an HTTP/1.0 client)
};

std::string http_head(const HttpHeadFields& fields);
// The same head appended to `head` (a buffer whose room is kept from answer to answer).
void append_http_head(std::string& head, const HttpHeadFields& fields);

// Whether the handler's headers ask for the connection to be closed ("Connection: close").
bool asks_to_close(const std::vector<HttpHeader>& headers);

}  // namespace quorvex::net
