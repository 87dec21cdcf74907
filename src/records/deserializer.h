#pragma once
// The two sources a record is read from, behind one interface: a parsed JSON value
// (value_deserializer.h) and JSON text read as it streams by (text_deserializer.h). The value
// readers of codec.h are written once against this interface, so both forms follow the same rules
// and differ only where the source does: key order, repeated keys, what follows a value, and the
// position that text errors carry.
//
// A Deserializer stands at one JSON value. Each operation reads (or skips) that value.

#include <cstddef>
#include <span>
#include <string>

#include "records/errors.h"
#include "records/read_status.h"

namespace quorvex::records {

class Deserializer;

// A scalar as found, or the kind of a container that was not consumed.
struct Scalar {
  enum class Kind { kNull, kBoolean, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  Number number;
  std::string text;
};

// Description of a found scalar or container for error texts.
std::string describe_scalar(const Scalar& found);

class MapAccess {
 public:
  virtual ~MapAccess() = default;
  // The next key of the object; has_key is false once the object is used up.
  virtual ReadStatus next_key(std::string& key, bool& has_key) = 0;
  // The reader of the value of the key just returned.
  virtual ReadStatus value(Deserializer*& value) = 0;
  // Skips the value of the key just returned without looking at it.
  virtual ReadStatus skip_value() = 0;
};

class SeqAccess {
 public:
  virtual ~SeqAccess() = default;
  // The reader of the next element; has_element is false once the array is used up (and stays so).
  virtual ReadStatus next_element(Deserializer*& element, bool& has_element) = 0;
};

class CompoundVisitor {
 public:
  virtual ~CompoundVisitor() = default;
  virtual ReadStatus visit_map(MapAccess& map) = 0;
  virtual ReadStatus visit_seq(SeqAccess& seq) = 0;
};

class Deserializer {
 public:
  enum class Accept { kMap, kSeq, kMapOrSeq };

  virtual ~Deserializer() = default;

  // Reads the value when it is null, a boolean, a number or a string. For an array or object only
  // the kind is told and nothing is consumed, so the caller can describe what it found.
  virtual ReadStatus scalar(Scalar& found) = 0;

  // Consumes the value when it is null (was_null true); otherwise leaves it for the next read.
  virtual ReadStatus take_null(bool& was_null) = 0;

  // Reads an object with visit_map or an array with visit_seq, as `accept` allows; anything else
  // fails with the invalid-type error expecting `expecting`. Afterwards the container must be
  // used up: elements left over fail (value form: the invalid-length error against "fewer
  // elements in array"; text form: the trailing-characters error).
  virtual ReadStatus compound(Accept accept, std::string_view expecting, CompoundVisitor& visitor) = 0;

  // Reads an enumeration without data: a string naming one of `words`, or an object whose one key
  // names it with null as its value. `index` is the position of the word found.
  virtual ReadStatus unit_variant(std::span<const std::string> words, std::size_t& index) = 0;

  // Takes the whole value as JSON (unsigned, negative and float numbers kept apart).
  virtual ReadStatus any(Json& value) = 0;

  // Skips the value without looking at it (text form: it must still be valid JSON).
  virtual ReadStatus skip() = 0;

  // Gives an error without a position the place this reader stands at (text form only).
  virtual ReadStatus locate(ReadStatus status) = 0;
};

// Finds `word` among `words` or fails with the unknown-variant error.
ReadStatus match_variant(std::string_view word, std::span<const std::string> words, std::size_t& index);

// Reads a variant name (a string) and finds it among `words`; a non-string fails expecting
// "variant identifier".
ReadStatus read_variant_identifier(Deserializer& from, std::span<const std::string> words, std::size_t& index);

}  // namespace quorvex::records
