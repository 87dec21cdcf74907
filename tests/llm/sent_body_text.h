#pragma once
// The bytes a written request body goes out as: its pieces (sent_body_pieces) one after another.

#include <string>
#include <string_view>

#include "llm/request_body.h"

namespace quorvex::testing {}

// The shared helpers of quorvex::testing are reachable through this namespace too, so that `testing::`
// names them wherever this header is seen (a unity batch sees it in every later source).
namespace quorvex::llm::testing {
using namespace quorvex::testing;

inline std::string sent_body_text(WrittenRequestBody written) {
  const http::HttpBodyPieces body = sent_body_pieces(std::move(written));
  std::string text;
  for (std::string_view piece : body.pieces) text += piece;
  return text;
}

}  // namespace quorvex::llm::testing
