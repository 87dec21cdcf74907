#pragma once
// One string field kept beside the wire text it was written into, held once for both.
//
// A message's kept wire text (message_wire_text.h) writes each of its string fields (role, content, a call's
// id, type, name and arguments, the reasoning...) as a JSON string. Where reading that string's escaped body
// back gives the field exactly, the field is kept as the body's place in the text, not as a second copy of
// its bytes; where it does not (a field the wire rewrites or leaves out, or bytes the writer had to replace),
// its bytes are appended to the text's store of own copies (`held`) and the field is their place there. A
// field is two offsets and a mark either way, so the record that keeps a message's fields is a few words a
// field however short or long the field is.

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <string>
#include <string_view>

namespace quorvex::llm {

class KeptTextField {
 public:
  // The empty field.
  KeptTextField() = default;
  // `value` as `text` holds it, or a copy of it appended to `held`. The text is searched from `cursor`
  // first (the end of the field found before, since the writer writes an object's keys in order), then
  // from its start; a field found in the text moves the cursor past it.
  static KeptTextField of(std::string_view value, std::string_view text, std::pmr::string& held,
                          std::size_t& cursor);

  // The field as the escaped body at `at` of `size` bytes in the text, which reads back as the field.
  static KeptTextField in_text_at(std::size_t at, std::size_t size);
  // `value` as a copy appended to `held`.
  static KeptTextField copied(std::string_view value, std::pmr::string& held);

  // The field's bytes, read from `text` (the text it was kept beside) or `held` (its own copies).
  std::string read(std::string_view text, std::string_view held) const;
  // True when the field's bytes are `value`'s.
  bool equals(std::string_view value, std::string_view text, std::string_view held) const;
  // True when the field is a place in the text rather than a copy of its own.
  bool in_text() const { return in_text_; }

 private:
  std::uint32_t at_ = 0;
  std::uint32_t size_ = 0;
  bool in_text_ = true;
};

}  // namespace quorvex::llm
