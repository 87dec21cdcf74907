#include "records/json_salvage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

// Eight bytes at a time: `found` of a word is not zero when one of its bytes is one looked for (the test
// is exact for "any byte"); the bytes of such a word are left for the caller to read one by one.
constexpr std::uint64_t kOneBytes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBytes = 0x8080808080808080ull;
constexpr std::uint64_t has_zero_byte(std::uint64_t word) { return (word - kOneBytes) & ~word & kHighBytes; }

template <class Found>
std::size_t skip_words_without(std::string_view text, std::size_t i, Found found) {
  while (i < text.size() && text.size() - i >= sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, sizeof word);
    if (found(word) != 0) break;
    i += sizeof word;
  }
  return i;
}

// The level `depth` of the resume for the value at `start`, made afresh (with the levels below it
// dropped) when it held another value.
// (A level's address holds until a deeper level is made: each loop is done with its own level
// before it salvages the value it stops at.)
SalvageLevel* resume_level(SalvageResume* resume, std::size_t depth, SalvageLevel::Kind kind, std::size_t start,
                           std::size_t first) {
  if (resume == nullptr) return nullptr;
  if (resume->levels.size() > depth && resume->levels[depth].kind == kind && resume->levels[depth].start == start) {
    return &resume->levels[depth];
  }
  resume->levels.resize(depth);
  SalvageLevel& level = resume->levels.emplace_back();
  level.kind = kind;
  level.start = start;
  level.resume = first;
  return &level;
}

bool keeps(const SalvageResume* resume, std::size_t looked_at_end) {
  return resume != nullptr && looked_at_end <= resume->stable_end;
}

// parse_json_value_at(text, start), told without reading a string value the last salvage stopped inside
// again from its opening quote: the bytes up to where its level resumes hold no closing quote, and the
// level resumes where a step of the literal begins, so the closing quote is looked for from there.
std::optional<std::pair<Json, std::size_t>> whole_value_at(std::string_view text, std::size_t start,
                                                           const SalvageResume* resume, std::size_t depth) {
  if (resume != nullptr && resume->levels.size() > depth) {
    const SalvageLevel& level = resume->levels[depth];
    if (level.kind == SalvageLevel::Kind::kString && level.start == start && level.resume > start &&
        !string_literal_end(text, level.resume - 1)) {
      return std::nullopt;
    }
  }
  return parse_json_value_at(text, start);
}

enum class StringStep { kNext, kEnd, kFail };

// One step of decoding a string literal at `i`: appends what it decodes and moves `i` on. `looked_at`
// is set one past the last byte the step read or measured the text against.
StringStep decode_string_step(std::string_view text, std::size_t& i, std::string& out, std::size_t& looked_at) {
  looked_at = i + 1;
  if (i >= text.size()) return StringStep::kEnd;
  const char c = text[i];
  if (c == '"') return StringStep::kEnd;
  if (c != '\\') {
    looked_at = i + 4;  // a code point's bytes at most
    const std::size_t length = char_length_at(text, i);
    out.append(text.substr(i, length));
    i += length;
    return StringStep::kNext;
  }
  looked_at = i + 2;
  if (i + 1 >= text.size()) return StringStep::kEnd;  // a backslash as the last byte is dropped
  const char escaped = text[i + 1];
  if (escaped == 'u') {
    const std::size_t hex_start = i + 2;
    looked_at = hex_start + 5;  // the four digits and the byte after them
    if (text.size() - hex_start < 4) return StringStep::kEnd;
    if (hex_start + 4 < text.size() && is_continuation_byte(text[hex_start + 4])) return StringStep::kFail;
    char32_t unit = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const int digit = hex_value(text[hex_start + k]);
      if (digit < 0) return StringStep::kEnd;
      unit = (unit << 4) | static_cast<char32_t>(digit);
    }
    append_utf8(out, unit >= 0xD800 && unit <= 0xDFFF ? char32_t{0xFFFD} : unit);
    i = hex_start + 4;
    return StringStep::kNext;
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
      looked_at = i + 5;
      const std::size_t length = char_length_at(text, i + 1);
      out.append(text.substr(i + 1, length));
      i += 1 + length;
      return StringStep::kNext;
    }
  }
  i += 2;
  return StringStep::kNext;
}

// The end of the run of plain ASCII bytes from `i` (no quote, no backslash): each is a step that
// appends the byte itself.
std::size_t plain_ascii_run_end(std::string_view text, std::size_t i) {
  i = skip_words_without(text, i, [](std::uint64_t word) {
    return (word & kHighBytes) | has_zero_byte(word ^ (kOneBytes * '"')) | has_zero_byte(word ^ (kOneBytes * '\\'));
  });
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80 || byte == '"' || byte == '\\') break;
    ++i;
  }
  return i;
}

// Decodes the rest of a string literal from `i` onto `out`.
std::optional<std::string> decode_string_rest(std::string_view text, std::size_t i, std::string out) {
  while (true) {
    const std::size_t run_end = plain_ascii_run_end(text, i);
    out.append(text.substr(i, run_end - i));
    i = run_end;
    std::size_t looked_at = 0;
    const StringStep step = decode_string_step(text, i, out, looked_at);
    if (step == StringStep::kFail) return std::nullopt;
    if (step == StringStep::kEnd) return out;
  }
}

std::optional<std::string> string_at(std::string_view text, std::size_t start, SalvageResume* resume,
                                     std::size_t depth) {
  if (start >= text.size() || text[start] != '"') return std::nullopt;
  SalvageLevel* level = resume_level(resume, depth, SalvageLevel::Kind::kString, start, start + 1);
  if (level == nullptr) return decode_string_rest(text, start + 1, std::string());
  // The steps whose bytes all lie below the stable end are kept on the level; from the first that
  // does not, the decoding goes on in a copy.
  std::string& kept = level->decoded;
  std::size_t i = level->resume;
  while (true) {
    const std::size_t run_end = plain_ascii_run_end(text, i);
    // A plain byte's step looks at up to four bytes from it.
    const std::size_t kept_end =
        std::max(i, std::min(run_end, resume->stable_end >= 3 ? resume->stable_end - 3 : std::size_t{0}));
    kept.append(text.substr(i, kept_end - i));
    level->resume = i = kept_end;
    if (kept_end < run_end) return decode_string_rest(text, i, kept);
    const std::size_t before = kept.size();
    std::size_t looked_at = 0;
    const StringStep step = decode_string_step(text, i, kept, looked_at);
    if (step == StringStep::kFail) return std::nullopt;
    if (step == StringStep::kEnd) return kept;
    if (!keeps(resume, looked_at)) {
      std::string out = kept;
      kept.resize(before);
      return decode_string_rest(text, i, std::move(out));
    }
    level->resume = i;
  }
}

SalvagedElements elements_at(std::string_view text, std::size_t start, SalvageResume* resume, std::size_t depth);
std::optional<SalvagedObject> object_at(std::string_view text, std::size_t brace, SalvageResume* resume,
                                        std::size_t depth);

// A salvaged value that ends the member or element loop: what it appended and its flag.
struct StoppingValue {
  std::optional<Json> value;
  bool string_closed = false;
};

// The value at `pos` that no strict read could take; the loops stop after it.
StoppingValue salvage_stopping_value(std::string_view text, std::size_t pos, SalvageResume* resume,
                                     std::size_t depth) {
  StoppingValue stop;
  switch (text[pos]) {
    case '"':
      if (auto salvaged = string_at(text, pos, resume, depth)) {
        stop.value = Json(std::move(*salvaged));
        stop.string_closed = true;
      }
      break;
    case '[': {
      SalvagedElements inner = elements_at(text, pos + 1, resume, depth);
      if (!inner.elements.empty()) stop.value = Json(std::move(inner.elements));
      stop.string_closed = inner.string_closed;
      break;
    }
    case '{':
      if (auto inner = object_at(text, pos, resume, depth)) {
        stop.value = std::move(inner->object);
        stop.string_closed = inner->string_closed;
      }
      break;
    default:
      break;
  }
  return stop;
}

SalvagedElements elements_at(std::string_view text, std::size_t start, SalvageResume* resume, std::size_t depth) {
  SalvageLevel* level = resume_level(resume, depth, SalvageLevel::Kind::kArray, start, start);
  SalvagedElements salvaged;
  std::size_t pos = start;
  if (level != nullptr) {
    salvaged.elements = level->elements;
    pos = level->resume;
  }
  bool keeping = level != nullptr;
  while (true) {
    pos = skip_space_and_commas(text, pos);
    if (pos >= text.size() || text[pos] == ']') return salvaged;
    if (auto value = whole_value_at(text, pos, resume, depth + 1)) {
      if (keeping && value->second < resume->stable_end) {
        level->elements.push_back(value->first);
        level->resume = value->second;
      } else {
        keeping = false;
      }
      salvaged.elements.push_back(std::move(value->first));
      pos = value->second;
      continue;
    }
    StoppingValue stop = salvage_stopping_value(text, pos, resume, depth + 1);
    if (stop.value) salvaged.elements.push_back(std::move(*stop.value));
    salvaged.string_closed = stop.string_closed;
    return salvaged;
  }
}

std::optional<SalvagedObject> object_at(std::string_view text, std::size_t brace, SalvageResume* resume,
                                        std::size_t depth) {
  SalvageLevel* level = resume_level(resume, depth, SalvageLevel::Kind::kObject, brace, brace + 1);
  SalvagedObject salvaged{Json::object(), false};
  std::size_t pos = brace + 1;
  if (level != nullptr) {
    salvaged.object = level->members;
    pos = level->resume;
  }
  bool keeping = level != nullptr;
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
    if (auto value = whole_value_at(text, pos, resume, depth + 1)) {
      if (keeping && value->second < resume->stable_end) {
        level->members[key->get<std::string>()] = value->first;
        level->resume = value->second;
      } else {
        keeping = false;
      }
      salvaged.object[key->get<std::string>()] = std::move(value->first);
      pos = value->second;
      continue;
    }
    StoppingValue stop = salvage_stopping_value(text, pos, resume, depth + 1);
    if (stop.value) salvaged.object[key->get<std::string>()] = std::move(*stop.value);
    salvaged.string_closed = stop.string_closed;
    break;
  }
  if (salvaged.object.empty()) return std::nullopt;
  return salvaged;
}

std::optional<SalvagedObject> leading_object(std::string_view text, SalvageResume* resume) {
  const std::size_t pos = skip_salvage_space(text, 0);
  if (pos >= text.size() || text[pos] != '{') return std::nullopt;
  return object_at(text, pos, resume, 0);
}

bool moves_a_brace_scan(char c) { return c == '"' || c == '\\' || c == '{' || c == '}'; }

// The end of the part of a trimmed text that trimming any longer text it begins leaves in place: up
// to its last code point when that one is whole (trimming stopped at it, so it is no white space),
// else just past its last ASCII byte that is no white space.
std::size_t stable_trimmed_end(std::string_view trimmed_text) {
  if (trimmed_text.empty()) return 0;
  std::size_t last = trimmed_text.size() - 1;
  while (last > 0 && trimmed_text.size() - last < 4 && is_continuation_byte(trimmed_text[last])) --last;
  char32_t code_point = 0;
  const std::size_t length = decode_utf8_at(trimmed_text, last, code_point);
  if (length != 0 && last + length == trimmed_text.size()) return trimmed_text.size();
  for (std::size_t k = trimmed_text.size(); k > 0; --k) {
    const auto byte = static_cast<unsigned char>(trimmed_text[k - 1]);
    if (byte < 0x80 && !is_white_space(byte)) return k;
  }
  return 0;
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
  return string_at(text, start, nullptr, 0);
}

SalvagedElements salvage_json_array_elements(std::string_view text, std::size_t start) {
  return elements_at(text, start, nullptr, 0);
}

std::optional<SalvagedObject> salvage_json_object(std::string_view text) { return leading_object(text, nullptr); }

void GrowingJsonObjectSalvage::scan_braces(std::string_view text) {
  std::vector<std::size_t> closed;
  for (std::size_t i = scanned_; i < text.size(); ++i) {
    // Only quotes, backslashes and braces move a scan, but for one just after a backslash.
    const bool escaped = std::any_of(scans_.begin(), scans_.end(),
                                     [](const BraceScan& scan) { return scan.phase == BraceScan::Phase::kEscaped; });
    if (!escaped) {
      i = skip_words_without(text, i, [](std::uint64_t word) {
        return has_zero_byte(word ^ (kOneBytes * '"')) | has_zero_byte(word ^ (kOneBytes * '\\')) |
               has_zero_byte(word ^ (kOneBytes * '{')) | has_zero_byte(word ^ (kOneBytes * '}'));
      });
      while (i < text.size() && !moves_a_brace_scan(text[i])) ++i;
      if (i == text.size()) break;
    }
    const char c = text[i];
    closed.clear();
    for (BraceScan& scan : scans_) {
      switch (scan.phase) {
        case BraceScan::Phase::kOutside:
          if (c == '"') {
            scan.phase = BraceScan::Phase::kInString;
          } else if (c == '{') {
            for (OpenBrace& open : scan.open) ++open.depth;
          } else if (c == '}') {
            std::erase_if(scan.open, [&](OpenBrace& open) {
              if (--open.depth != 0) return false;
              closed.push_back(open.pos);
              return true;
            });
          }
          break;
        case BraceScan::Phase::kInString:
          if (c == '\\') {
            scan.phase = BraceScan::Phase::kEscaped;
          } else if (c == '"') {
            scan.phase = BraceScan::Phase::kOutside;
          }
          break;
        case BraceScan::Phase::kEscaped:
          scan.phase = BraceScan::Phase::kInString;
          break;
      }
    }
    // Scans in the same phase read the rest of the text alike: one scan holds them all.
    for (std::size_t a = 0; a < scans_.size(); ++a) {
      for (std::size_t b = a + 1; b < scans_.size();) {
        if (scans_[b].phase == scans_[a].phase) {
          scans_[a].open.insert(scans_[a].open.end(), scans_[b].open.begin(), scans_[b].open.end());
          scans_.erase(scans_.begin() + static_cast<std::ptrdiff_t>(b));
        } else {
          ++b;
        }
      }
    }
    for (const std::size_t pos : closed) {
      if (first_whole_ && first_whole_->first < pos) continue;
      Result<Json> parsed = parse_json(text.substr(pos, i + 1 - pos));
      if (!parsed || !parsed->is_object() || parsed->empty()) continue;
      first_whole_.emplace(pos, std::move(parsed).value());
    }
    if (first_whole_) {
      // A brace after the first whole object can no longer give the first one.
      for (BraceScan& scan : scans_) {
        std::erase_if(scan.open, [&](const OpenBrace& open) { return open.pos > first_whole_->first; });
      }
    } else if (c == '{') {
      auto outside = std::find_if(scans_.begin(), scans_.end(),
                                  [](const BraceScan& scan) { return scan.phase == BraceScan::Phase::kOutside; });
      if (outside == scans_.end()) outside = scans_.insert(scans_.end(), BraceScan{});
      outside->open.push_back(OpenBrace{i, 1});
    }
    std::erase_if(scans_, [](const BraceScan& scan) { return scan.open.empty(); });
  }
  scanned_ = text.size();
}

std::optional<SalvagedObject> GrowingJsonObjectSalvage::extract(std::string_view text) {
  const std::string_view trimmed_text = trim_white_space(text);
  const auto begin = static_cast<std::size_t>(trimmed_text.data() - text.data());
  if (begin != begin_ || text.size() < begin + scanned_) {
    *this = GrowingJsonObjectSalvage();
    begin_ = begin;
  }
  scan_braces(text.substr(begin));
  if (first_whole_) return SalvagedObject{first_whole_->second, false};
  resume_.stable_end = stable_trimmed_end(trimmed_text);
  return leading_object(trimmed_text, &resume_);
}

bool ends_inside_json_value(std::string_view text) {
  std::size_t open = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      ++open;
    } else if ((c == '}' || c == ']') && open > 0) {
      --open;
    }
  }
  return in_string || open > 0;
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
