#include "commands/reader_errors.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace quorvex::commands {
namespace {

// A float the way it is shown to people: the shortest digits that read back
// to the same value, never in exponent form, always with a decimal point.
std::string plain_float(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (ec != std::errc()) return "NaN";
  std::string scientific(buffer, end);  // e.g. "-1.25e+03"

  std::string out;
  std::size_t pos = 0;
  if (scientific[0] == '-') {
    out.push_back('-');
    pos = 1;
  }
  const std::size_t e = scientific.find('e');
  std::string digits;
  for (std::size_t i = pos; i < e; ++i) {
    if (scientific[i] != '.') digits.push_back(scientific[i]);
  }
  const int exponent = std::stoi(scientific.substr(e + 1));
  // The value is 0.d1d2d3... * 10^(exponent + 1).
  const int point = exponent + 1;
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
    out += ".0";
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

// A text quoted with the escapes a debugging display uses: quote, backslash
// and the common control characters escaped, other control characters as
// \u{hex}; everything else as it stands.
std::string quoted_text(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char escaped[16];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string describe_found_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float:
      return "floating point `" + plain_float(value.get<double>()) + "`";
    case Json::value_t::string:
      return "string " + quoted_text(value.get_ref<const std::string&>());
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    case Json::value_t::binary:
      return "byte array";
    case Json::value_t::discarded:
      break;
  }
  return "unit value";
}

std::string expected_struct(std::string_view record) { return "struct " + std::string(record); }

std::string expected_struct_length(std::string_view record, std::size_t count) {
  return expected_struct(record) + " with " + std::to_string(count) + (count == 1 ? " element" : " elements");
}

std::string invalid_type_error(const Json& found, std::string_view expected) {
  return "invalid type: " + describe_found_value(found) + ", expected " + std::string(expected);
}

std::string invalid_length_error(std::size_t given, std::string_view expected) {
  return "invalid length " + std::to_string(given) + ", expected " + std::string(expected);
}

std::string missing_field_error(std::string_view key) { return "missing field `" + std::string(key) + "`"; }

std::string duplicate_field_error(std::string_view key) { return "duplicate field `" + std::string(key) + "`"; }

}  // namespace quorvex::commands
