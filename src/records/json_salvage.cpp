#include "records/json_salvage.h"

#include "support/text.h"

namespace quorvex::records {
namespace {

bool is_salvage_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t skip_salvage_space(std::string_view text, std::size_t pos) {
  while (pos < text.size() && is_salvage_space(text[pos])) ++pos;
  return pos;
}

std::size_t skip_space_and_commas(std::string_view text, std::size_t pos) {
  while (pos < text.size() && (is_salvage_space(text[pos]) || text[pos] == ',')) ++pos;
  return pos;
}

// The offset just past the closing quote of the string literal whose opening quote is at `start`.
std::optional<std::size_t> string_literal_end(std::string_view text, std::size_t start) {
  std::size_t i = start + 1;
  while (i < text.size()) {
    if (text[i] == '\\') {
      i += 2;
    } else if (text[i] == '"') {
      return i + 1;
    } else {
      ++i;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> number_end(std::string_view text, std::size_t start) {
  std::size_t i = start;
  if (text[i] == '-') ++i;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    return i > from;
  };
  if (!digits()) return std::nullopt;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return std::nullopt;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return std::nullopt;
  }
  return i;
}

// The end of the bracketed value at `start`, counting only its own kind of bracket and skipping strings.
std::optional<std::size_t> bracketed_end(std::string_view text, std::size_t start) {
  const char open = text[start];
  const char close = open == '{' ? '}' : ']';
  std::size_t depth = 0;
  std::size_t i = start;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      const auto end = string_literal_end(text, i);
      if (!end) return std::nullopt;
      i = *end;
      continue;
    }
    if (c == open) {
      ++depth;
    } else if (c == close && --depth == 0) {
      return i + 1;
    }
    ++i;
  }
  return std::nullopt;
}

std::optional<std::size_t> word_end(std::string_view text, std::size_t start) {
  for (std::string_view word :
       {std::string_view("true"), std::string_view("false"), std::string_view("null")}) {
    if (text.substr(start, word.size()) == word) return start + word.size();
  }
  return std::nullopt;
}

std::optional<std::size_t> value_span_end(std::string_view text, std::size_t start) {
  const char c = text[start];
  if (c == '"') return string_literal_end(text, start);
  if (c == '-' || is_digit(c)) return number_end(text, start);
  if (c == '{' || c == '[') return bracketed_end(text, start);
  if (c == 't' || c == 'f' || c == 'n') return word_end(text, start);
  return std::nullopt;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::size_t char_length_at(std::string_view text, std::size_t pos) {
  char32_t code_point = 0;
  const std::size_t length = decode_utf8_at(text, pos, code_point);
  return std::min<std::size_t>(length == 0 ? 1 : length, text.size() - pos);
}

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A salvaged value that ends the member or element loop: what it appended and its flag.
struct StoppingValue {
  std::optional<Json> value;
  bool string_closed = false;
};

// The value at `pos` that no strict read could take; the loops stop after it.
StoppingValue salvage_stopping_value(std::string_view text, std::size_t pos) {
  StoppingValue stop;
  switch (text[pos]) {
    case '"':
      if (auto salvaged = salvage_json_string(text, pos)) {
        stop.value = Json(std::move(*salvaged));
        stop.string_closed = true;
      }
      break;
    case '[': {
      SalvagedElements inner = salvage_json_array_elements(text, pos + 1);
      if (!inner.elements.empty()) stop.value = Json(std::move(inner.elements));
      stop.string_closed = inner.string_closed;
      break;
    }
    case '{':
      if (auto inner = salvage_json_object(text.substr(pos))) {
        stop.value = std::move(inner->object);
        stop.string_closed = inner->string_closed;
      }
      break;
    default:
      break;
  }
  return stop;
}

}  // namespace

std::optional<std::pair<Json, std::size_t>> parse_json_value_at(std::string_view text, std::size_t start) {
  if (start >= text.size()) return std::nullopt;
  const auto end = value_span_end(text, start);
  if (!end) return std::nullopt;
  Result<Json> parsed = parse_json(text.substr(start, *end - start));
  if (!parsed) return std::nullopt;
  return std::pair<Json, std::size_t>(std::move(parsed).value(), *end);
}

std::optional<std::string> salvage_json_string(std::string_view text, std::size_t start) {
  if (start >= text.size() || text[start] != '"') return std::nullopt;
  std::string out;
  std::size_t i = start + 1;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') break;
    if (c != '\\') {
      const std::size_t length = char_length_at(text, i);
      out.append(text.substr(i, length));
      i += length;
      continue;
    }
    if (i + 1 >= text.size()) break;  // a backslash as the last byte is dropped
    const char escaped = text[i + 1];
    if (escaped == 'u') {
      const std::size_t hex_start = i + 2;
      if (text.size() - hex_start < 4) break;
      if (hex_start + 4 < text.size() && is_continuation_byte(text[hex_start + 4])) return std::nullopt;
      char32_t unit = 0;
      bool all_hex = true;
      for (std::size_t k = 0; k < 4; ++k) {
        const int digit = hex_value(text[hex_start + k]);
        if (digit < 0) {
          all_hex = false;
          break;
        }
        unit = (unit << 4) | static_cast<char32_t>(digit);
      }
      if (!all_hex) break;
      append_utf8(out, unit >= 0xD800 && unit <= 0xDFFF ? char32_t{0xFFFD} : unit);
      i = hex_start + 4;
      continue;
    }
    switch (escaped) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      default: {
        const std::size_t length = char_length_at(text, i + 1);
        out.append(text.substr(i + 1, length));
        i += 1 + length;
        continue;
      }
    }
    i += 2;
  }
  return out;
}

SalvagedElements salvage_json_array_elements(std::string_view text, std::size_t start) {
  SalvagedElements salvaged;
  std::size_t pos = start;
  while (true) {
    pos = skip_space_and_commas(text, pos);
    if (pos >= text.size() || text[pos] == ']') return salvaged;
    if (auto value = parse_json_value_at(text, pos)) {
      salvaged.elements.push_back(std::move(value->first));
      pos = value->second;
      continue;
    }
    StoppingValue stop = salvage_stopping_value(text, pos);
    if (stop.value) salvaged.elements.push_back(std::move(*stop.value));
    salvaged.string_closed = stop.string_closed;
    return salvaged;
  }
}

std::optional<SalvagedObject> salvage_json_object(std::string_view text) {
  std::size_t pos = skip_salvage_space(text, 0);
  if (pos >= text.size() || text[pos] != '{') return std::nullopt;
  ++pos;
  SalvagedObject salvaged{Json::object(), false};
  while (true) {
    pos = skip_space_and_commas(text, pos);
    if (pos >= text.size() || text[pos] != '"' || pos + 1 == text.size()) break;
    const auto key_end = string_literal_end(text, pos);
    if (!key_end) break;
    Result<Json> key = parse_json(text.substr(pos, *key_end - pos));
    if (!key || !key->is_string()) break;
    pos = skip_salvage_space(text, *key_end);
    if (pos >= text.size() || text[pos] != ':') break;
    pos = skip_salvage_space(text, pos + 1);
    if (pos >= text.size()) break;
    if (auto value = parse_json_value_at(text, pos)) {
      salvaged.object[key->get<std::string>()] = std::move(value->first);
      pos = value->second;
      continue;
    }
    StoppingValue stop = salvage_stopping_value(text, pos);
    if (stop.value) salvaged.object[key->get<std::string>()] = std::move(*stop.value);
    salvaged.string_closed = stop.string_closed;
    break;
  }
  if (salvaged.object.empty()) return std::nullopt;
  return salvaged;
}

std::optional<SalvagedObject> extract_json_objects(std::string_view text) {
  const std::string_view trimmed_text = trim_white_space(text);
  std::size_t pos = 0;
  while (pos < trimmed_text.size()) {
    if (trimmed_text[pos] != '{') {
      ++pos;
      continue;
    }
    auto value = parse_json_value_at(trimmed_text, pos);
    if (value && value->first.is_object()) {
      if (!value->first.empty()) return SalvagedObject{std::move(value->first), false};
      pos = value->second;
      continue;
    }
    ++pos;
  }
  return salvage_json_object(trimmed_text);
}

}  // namespace quorvex::records
