#include "records/errors.h"

#include <cstdio>

#include "support/float_text.h"
#include "support/text.h"

namespace quorvex::records {

std::string ReadStatus::text() const {
  if (ok()) return {};
  if (!failure_->position) return failure_->message;
  return failure_->message + " at line " + std::to_string(failure_->position->line) + " column " +
         std::to_string(failure_->position->column);
}

namespace {

// Decodes one UTF-8 character at text[i]; a malformed sequence gives U+FFFD and one byte.
char32_t next_code_point(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, cp = b0 & 0x07, min = 0x10000;
  }
  if (length == 0 || i + length > text.size()) {
    ++i;
    return 0xFFFD;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += length;
  return cp;
}


// Characters a debugging display shows as an escape rather than as themselves: control and
// format characters, separators other than the plain space, private-use code points.
bool shown_as_escape(char32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0xA0)) return true;
  if (cp == 0xAD || cp == 0x61C || cp == 0x1680 || cp == 0x180E || cp == 0x202F || cp == 0x205F) return true;
  if (cp >= 0x2000 && cp <= 0x200F) return true;
  if (cp >= 0x2028 && cp <= 0x202E) return true;
  if (cp >= 0x2060 && cp <= 0x206F) return true;
  if (cp == 0x3000 || cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB) || cp == 0xFFFE || cp == 0xFFFF) return true;
  if (cp >= 0xE000 && cp <= 0xF8FF) return true;
  return cp >= 0xF0000;
}

ReadStatus fail(std::string_view head, std::string_view found, std::string_view expected) {
  std::string text(head);
  text += found;
  text += ", expected ";
  text += expected;
  return ReadStatus::failure(std::move(text));
}

}  // namespace

std::string describe_boolean(bool value) { return value ? "boolean `true`" : "boolean `false`"; }

std::string describe_number(const Number& number) {
  switch (number.kind) {
    case Number::Class::kUnsigned:
      return "integer `" + std::to_string(number.unsigned_value) + "`";
    case Number::Class::kNegative:
      return "integer `" + std::to_string(number.negative_value) + "`";
    case Number::Class::kFloat:
      break;
  }
  return "floating point `" + float_text(number.float_value) + "`";
}

std::string describe_string(std::string_view text) {
  std::string out = "string \"";
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = next_code_point(text, i);
    switch (cp) {
      case U'\0': out += "\\0"; continue;
      case U'\t': out += "\\t"; continue;
      case U'\r': out += "\\r"; continue;
      case U'\n': out += "\\n"; continue;
      case U'\\': out += "\\\\"; continue;
      case U'"': out += "\\\""; continue;
      default: break;
    }
    if (shown_as_escape(cp)) {
      char escaped[16];
      std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(cp));
      out += escaped;
    } else {
      append_utf8(out, cp);
    }
  }
  out += '"';
  return out;
}

Number number_of(const Json& value) {
  Number number;
  if (value.is_number_unsigned()) {
    number.unsigned_value = value.get<std::uint64_t>();
  } else if (value.is_number_integer()) {
    const auto signed_value = value.get<std::int64_t>();
    if (signed_value >= 0) {
      number.unsigned_value = static_cast<std::uint64_t>(signed_value);
    } else {
      number.kind = Number::Class::kNegative;
      number.negative_value = signed_value;
    }
  } else {
    number.kind = Number::Class::kFloat;
    number.float_value = value.get<double>();
  }
  return number;
}

std::string describe_json(const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean:
      return describe_boolean(value.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return describe_number(number_of(value));
    case Json::value_t::string:
      return describe_string(value.get_ref<const std::string&>());
    case Json::value_t::array:
    case Json::value_t::binary:
      return std::string(kFoundSequence);
    case Json::value_t::object:
      return std::string(kFoundMap);
    case Json::value_t::null:
    case Json::value_t::discarded:
      break;
  }
  return std::string(kFoundNull);
}

std::string backticked_list(std::span<const std::string> items) {
  std::string out;
  if (items.size() > 2) out = "one of ";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += items.size() == 2 ? " or " : ", ";
    out += '`';
    out += items[i];
    out += '`';
  }
  return out;
}

ReadStatus invalid_type(std::string_view found, std::string_view expected) {
  return fail("invalid type: ", found, expected);
}

ReadStatus invalid_value(std::string_view found, std::string_view expected) {
  return fail("invalid value: ", found, expected);
}

ReadStatus invalid_length(std::size_t length, std::string_view expected) {
  return fail("invalid length ", std::to_string(length), expected);
}

ReadStatus missing_field(std::string_view key) {
  return ReadStatus::failure("missing field `" + std::string(key) + "`");
}

ReadStatus duplicate_field(std::string_view key) {
  return ReadStatus::failure("duplicate field `" + std::string(key) + "`");
}

ReadStatus unknown_field(std::string_view key, std::span<const std::string> keys) {
  std::string text = "unknown field `" + std::string(key) + "`, ";
  text += keys.empty() ? "there are no fields" : "expected " + backticked_list(keys);
  return ReadStatus::failure(std::move(text));
}

ReadStatus unknown_variant(std::string_view word, std::span<const std::string> words) {
  std::string text = "unknown variant `" + std::string(word) + "`, ";
  text += words.empty() ? "there are no variants" : "expected " + backticked_list(words);
  return ReadStatus::failure(std::move(text));
}

std::string with_elements(std::string_view expecting, std::size_t count) {
  return std::string(expecting) + " with " + std::to_string(count) + (count == 1 ? " element" : " elements");
}

}  // namespace quorvex::records
