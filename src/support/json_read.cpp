#include "support/json_read.h"

#include <cstdint>
#include <string>
#include <utility>

#include "support/json_grammar.h"
#include "support/text.h"

namespace quorvex {
namespace {

// Builds the value as the grammar walks it, each string decoded straight into its place.
class ReadSink {
 public:
  using Slot = Json*;
  using Text = std::string*;

  Json::object_t* object(Json* out) {
    *out = Json::object();
    return &out->get_ref<Json::object_t&>();
  }
  // A key given twice keeps its last value, as the library's parse does.
  Json* member(Json::object_t* members, std::string* key) { return &(*members)[*key]; }
  Json::array_t* array(Json* out) {
    *out = Json::array();
    return &out->get_ref<Json::array_t&>();
  }
  Json* element(Json::array_t* elements) { return &elements->emplace_back(); }
  std::string* text(Json* out) {
    *out = Json::string_t();
    return &out->get_ref<Json::string_t&>();
  }
  // One buffer serves every key: each is used up before the member's value is read.
  std::string* key() {
    key_.clear();
    return &key_;
  }
  void append(std::string* out, const char* bytes, std::size_t size) { out->append(bytes, size); }
  void push(std::string* out, char c) { *out += c; }
  void code_point(std::string* out, char32_t point) { append_utf8(*out, point); }
  void literal(Json* out, bool value) { *out = Json(value); }
  void literal(Json* out, std::nullptr_t) { *out = Json(nullptr); }

  bool number(Json* out, std::string_view token, bool integer) {
    const bool negative = token.front() == '-';
    if (integer && token.size() - (negative ? 1 : 0) <= 18) {
      // Fits a signed 64-bit integer: the library keeps a negative one signed and any other unsigned.
      std::int64_t magnitude = 0;
      for (char c : token.substr(negative ? 1 : 0)) magnitude = magnitude * 10 + (c - '0');
      if (negative) {
        *out = Json(static_cast<Json::number_integer_t>(-magnitude));
      } else {
        *out = Json(static_cast<Json::number_unsigned_t>(magnitude));
      }
      return true;
    }
    // Long integers and fractions as the library reads them (its locale-aware strtod, its overflow rules).
    Json number = Json::parse(token, nullptr, false);
    if (number.is_discarded() || !number.is_number()) return false;
    *out = std::move(number);
    return true;
  }

 private:
  std::string key_;
};

}  // namespace

std::optional<Json> read_json_value(std::string_view text) {
  ReadSink sink;
  Json value;
  if (!JsonGrammar<ReadSink>(text, kJsonReadDepth, sink).whole(&value)) return std::nullopt;
  return value;
}

}  // namespace quorvex
