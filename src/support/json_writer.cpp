#include "support/json_writer.h"

#include <cmath>
#include <cstdio>

#include "support/float_text.h"
#include "support/json_plain_run.h"

namespace quorvex {
namespace {

// Length of the well-formed UTF-8 character at text[i], or 0 when the bytes there are malformed.
std::size_t utf8_length(std::string_view text, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  std::size_t length;
  unsigned cp;
  unsigned min;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, cp = b0 & 0x1Fu, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, cp = b0 & 0x0Fu, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, cp = b0 & 0x07u, min = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

JsonWriter::JsonWriter(TextForm form) : form_(form) { out_.reserve(128); }

void JsonWriter::indent() { out_.append(2 * has_member_.size(), ' '); }

void JsonWriter::separate_member() {
  const bool first = !has_member_.back();
  has_member_.back() = true;
  if (form_ == TextForm::kCompact) {
    if (!first) out_ += ',';
    return;
  }
  out_ += first ? "\n" : ",\n";
  indent();
}

void JsonWriter::begin_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!has_member_.empty()) separate_member();  // an array element
}

void JsonWriter::key(std::string_view key) {
  separate_member();
  quoted(key);
  out_ += form_ == TextForm::kCompact ? ":" : ": ";
  after_key_ = true;
}

void JsonWriter::close(char bracket) {
  const bool had_member = has_member_.back();
  has_member_.pop_back();
  if (form_ == TextForm::kPretty && had_member) {
    out_ += '\n';
    indent();
  }
  out_ += bracket;
}

void JsonWriter::begin_object() {
  begin_value();
  out_ += '{';
  has_member_.push_back(false);
}

void JsonWriter::end_object() { close('}'); }

void JsonWriter::begin_array() {
  begin_value();
  out_ += '[';
  has_member_.push_back(false);
}

void JsonWriter::end_array() { close(']'); }

void JsonWriter::quoted(std::string_view text) {
  out_ += '"';
  for (std::size_t i = 0; i < text.size();) {
    // A run of printable ASCII needing no escape is copied at once.
    std::size_t plain = skip_json_plain_words(text, i);
    while (plain < text.size()) {
      const auto b = static_cast<unsigned char>(text[plain]);
      if (b < 0x20 || b >= 0x80 || b == '"' || b == '\\') break;
      ++plain;
    }
    if (plain > i) {
      out_.append(text.data() + i, plain - i);
      i = plain;
      if (i == text.size()) break;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t length = utf8_length(text, i);
      if (length == 0) {
        if (!error_) {
          char message[64];
          std::snprintf(message, sizeof message, "invalid UTF-8 byte at index %zu: 0x%02X", i, c);
          error_ = message;
        }
        ++i;
        continue;
      }
      out_.append(text.substr(i, length));
      i += length;
      continue;
    }
    ++i;
    switch (c) {
      case '"': out_ += "\\\""; break;
      case '\\': out_ += "\\\\"; break;
      case '\b': out_ += "\\b"; break;
      case '\t': out_ += "\\t"; break;
      case '\n': out_ += "\\n"; break;
      case '\f': out_ += "\\f"; break;
      case '\r': out_ += "\\r"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          out_ += escaped;
        } else {
          out_ += static_cast<char>(c);
        }
    }
  }
  out_ += '"';
}

void JsonWriter::string(std::string_view text) {
  begin_value();
  quoted(text);
}

void JsonWriter::boolean(bool value) {
  begin_value();
  out_ += value ? "true" : "false";
}

void JsonWriter::null() {
  begin_value();
  out_ += "null";
}

void JsonWriter::unsigned_integer(std::uint64_t value) {
  begin_value();
  out_ += std::to_string(value);
}

void JsonWriter::signed_integer(std::int64_t value) {
  begin_value();
  out_ += std::to_string(value);
}

void JsonWriter::floating(double value) {
  if (!std::isfinite(value)) return null();
  begin_value();
  out_ += float_text(value);
}

template <class J>
void JsonWriter::write_json(const J& value) {
  switch (value.type()) {
    case J::value_t::object:
      begin_object();
      for (auto it = value.cbegin(); it != value.cend(); ++it) {
        key(it.key());
        write_json(it.value());
      }
      end_object();
      return;
    case J::value_t::array:
      begin_array();
      for (const auto& element : value) write_json(element);
      end_array();
      return;
    case J::value_t::string: return string(value.template get_ref<const typename J::string_t&>());
    case J::value_t::boolean: return boolean(value.template get<bool>());
    case J::value_t::number_unsigned: return unsigned_integer(value.template get<std::uint64_t>());
    case J::value_t::number_integer: return signed_integer(value.template get<std::int64_t>());
    case J::value_t::number_float: return floating(value.template get<double>());
    case J::value_t::binary:
      begin_array();
      for (const auto byte : value.get_binary()) unsigned_integer(byte);
      end_array();
      return;
    case J::value_t::null:
    case J::value_t::discarded:
      return null();
  }
}

void JsonWriter::json(const nlohmann::json& value) { write_json(value); }
void JsonWriter::json(const nlohmann::ordered_json& value) { write_json(value); }

void JsonWriter::written_value(std::string_view text) {
  begin_value();
  out_ += text;
}

Result<std::string> JsonWriter::finish() && {
  if (error_) return Err(*error_);
  return std::move(out_);
}

}  // namespace quorvex
