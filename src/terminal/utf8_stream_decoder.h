#pragma once
// Decodes a byte stream that arrives in pieces as UTF-8: a character cut between two pieces is kept back and
// completed by the next one; ill-formed bytes become U+FFFD (one per maximal ill-formed part).

#include <string>
#include <string_view>

namespace quorvex::terminal {

class Utf8StreamDecoder {
 public:
  // The well-formed text of the bytes so far, less an unfinished character at the end.
  std::string decode(std::string_view bytes);
  // The same text as a view: of `bytes` themselves when they are whole well-formed characters (the usual
  // piece of output, looked at without a copy), else of a text the decoder keeps. Valid until the next call.
  std::string_view decode_view(std::string_view bytes);
  // The text of what is held back at the end of the stream (U+FFFD when anything is).
  std::string finish();

 private:
  std::string pending_;
  std::string decoded_;
};

}  // namespace quorvex::terminal
