#pragma once
// A request head read without the parser, for the requests a server answers at once (a quick
// handler, http_server.h): a GET over HTTP/1.1 whose head is all in the buffer and written plainly.
// Only heads every HTTP/1.1 parser reads alike are taken: the request line "GET <target> HTTP/1.1"
// with single spaces and an origin-form target of visible characters; fields of a token name, a
// colon and a value of visible characters, spaces and tabs; CRLF line ends, the blank line at the
// end; exactly one Host, an authority; and no field that frames a body or steers the connection (Content-Length,
// Transfer-Encoding, Connection, Expect, Upgrade, TE, Keep-Alive). Anything else, whether well
// formed or not, is left to the parser, which judges it as it always has.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/http_server.h"

namespace quorvex::net {

// The head at the start of `bytes` as `view` (its texts point into `bytes`; `view.headers` keeps its
// room from call to call), and the bytes it takes with its blank line; none when the head is not
// such a plain one, is not all there yet, or takes more than `max_head_bytes`.
std::optional<std::size_t> read_plain_get_head(std::string_view bytes, std::size_t max_head_bytes,
                                               HttpHeadView& view);

// A connection's reader of plain heads, which keeps the last one it read with a copy of its bytes: a
// client that asks the same thing again and again (the ready state, say) sends the same bytes, which
// are then compared with the kept ones instead of being read again.
class PlainHeadReader {
 public:
  // As read_plain_get_head over `bytes`; head() is then the head read, its texts in this reader's
  // own copy of its bytes, until the next call.
  std::optional<std::size_t> read(std::string_view bytes, std::size_t max_head_bytes);
  const HttpHeadView& head() const { return view_; }

 private:
  std::string bytes_;  // the last head read, its blank line included; empty when the last read failed
  HttpHeadView view_;  // that head, its texts in bytes_
};

}  // namespace quorvex::net
