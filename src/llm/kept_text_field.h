#pragma once
// One string field kept beside the wire text it was written into, held once for both.
//
// A message's kept wire text (message_wire_text.h) writes each of its long fields (content, a call's
// arguments, reasoning) as a JSON string. Where reading that string's escaped body back gives the field
// exactly, the field is kept as the body's place in the text, not as a second copy of its bytes; where it
// does not (a field the wire rewrites, or bytes the writer had to replace), and for short fields, it keeps
// its own copy.

#include <cstdint>
#include <memory_resource>
#include <string>
#include <string_view>

namespace quorvex::llm {

class KeptTextField {
 public:
  KeptTextField() = default;
  // The same field, a copy of its own (if it has one) made in `memory`.
  KeptTextField(const KeptTextField& field, std::pmr::memory_resource* memory)
      : own_(field.own_, memory), at_(field.at_), size_(field.size_) {}
  // `value` as `text` holds it, or a copy of it made in `memory`.
  static KeptTextField of(std::string_view value, std::string_view text,
                          std::pmr::memory_resource* memory = std::pmr::new_delete_resource());

  // The field's bytes, read from `text` (the text it was kept beside) when it lives there.
  std::string read(std::string_view text) const;
  // True when the field's bytes are `value`'s.
  bool equals(std::string_view value, std::string_view text) const;
  // True when the field is a place in the text rather than a copy of its own.
  bool in_text() const { return size_ != kOwn; }

 private:
  static constexpr std::uint32_t kOwn = UINT32_MAX;
  explicit KeptTextField(std::pmr::memory_resource* memory) : own_(memory) {}
  std::pmr::string own_;
  std::uint32_t at_ = 0;
  std::uint32_t size_ = kOwn;
};

}  // namespace quorvex::llm
