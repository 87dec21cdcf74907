#pragma once
// Reading from a parsed JSON value (the value form): objects are walked in ascending byte order of
// their keys and hold each key once; errors carry no position.

#include <string>
#include <utility>
#include <vector>

#include "records/deserializer.h"

namespace quorvex::records {

class ValueDeserializer final : public Deserializer {
 public:
  explicit ValueDeserializer(const Json& value) : value_(value) {}

  ReadStatus scalar(Scalar& found) override;
  ReadStatus take_null(bool& was_null) override;
  ReadStatus compound(Accept accept, std::string_view expecting, CompoundVisitor& visitor) override;
  ReadStatus unit_variant(std::span<const std::string> words, std::size_t& index) override;
  ReadStatus any(Json& value) override;
  ReadStatus skip() override { return {}; }
  ReadStatus locate(ReadStatus status) override { return status; }

 private:
  const Json& value_;
};

// Values set aside while an internally tagged enumeration looked for its tag: the other entries of
// the object in the order they came, or the elements after the tag. The variant's fields are read
// from them as from a value; an array with elements left over fails with the invalid-length error
// against "<n> element(s) in sequence".
using BufferedEntries = std::vector<std::pair<std::string, Json>>;
using BufferedElements = std::vector<Json>;
ReadStatus visit_buffered_map(const BufferedEntries& entries, CompoundVisitor& visitor);
ReadStatus visit_buffered_seq(const BufferedElements& elements, CompoundVisitor& visitor);

}  // namespace quorvex::records
