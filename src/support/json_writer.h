#pragma once
// Writing record JSON text.
//
//  * Compact: no white space at all ({"a":1,"b":[true,null]}).
//  * Pretty: two spaces of indent per level; "{" or "[" then one member or element per line; each
//    key followed by ": "; the closing bracket on its own line at the container's indent; empty
//    containers as "{}" and "[]"; no line break after the last bracket.
//  * Texts are escaped as JSON requires (\" \\ \b \t \n \f \r, other control characters as \u00xx)
//    and everything else, "/" and non-ASCII characters included, is written as it stands.
//  * Integers in plain decimal; floats in their shortest round-trip form with ".0" on whole values
//    (float_text.h); NaN and the infinities as null.
//  * A record writes its members in field order (record_json.h); a parsed JSON value writes its
//    objects in the order they hold their keys (ascending byte order for Json).
//
// Writing cannot fail on well-formed data; a text that is not valid UTF-8 makes finish() fail with
// "invalid UTF-8 byte at index <i>: 0x<XX>".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/result.h"

namespace quorvex {

enum class TextForm { kCompact, kPretty };

class JsonWriter {
 public:
  explicit JsonWriter(TextForm form);

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // The key of the next member; the member's value follows.
  void key(std::string_view key);

  void string(std::string_view text);
  void boolean(bool value);
  void null();
  void unsigned_integer(std::uint64_t value);
  void signed_integer(std::int64_t value);
  void floating(double value);
  void json(const nlohmann::json& value);
  void json(const nlohmann::ordered_json& value);
  // A value's finished text from another compact writer, placed as it stands (a compact writer's).
  void written_value(std::string_view text);

  // The bytes written so far: a value written between two sizes is the text from the first on, as
  // its own writer would write it when it stands after a key or as a whole text.
  std::size_t size() const { return out_.size(); }

  // The finished text, or the error of the first text that was not valid UTF-8.
  Result<std::string> finish() &&;

 private:
  template <class J>
  void write_json(const J& value);
  void begin_value();
  void separate_member();
  void indent();
  void quoted(std::string_view text);
  void close(char bracket);

  TextForm form_;
  std::string out_;
  std::vector<bool> has_member_;  // one per open container
  bool after_key_ = false;
  std::optional<std::string> error_;
};

}  // namespace quorvex
