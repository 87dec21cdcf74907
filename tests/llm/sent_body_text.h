#pragma once
// The bytes a written request body goes out as: its pieces (sent_body_pieces) one after another.

#include <string>
#include <string_view>

#include "llm/request_body.h"

namespace quorvex::llm::test_support {

inline std::string sent_body_text(WrittenRequestBody written) {
  const http::HttpBodyPieces body = sent_body_pieces(std::move(written));
  std::string text;
  for (std::string_view piece : body.pieces) text += piece;
  return text;
}

}  // namespace quorvex::llm::test_support
