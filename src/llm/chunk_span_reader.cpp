#include "llm/chunk_span_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "support/json_plain_run.h"

namespace quorvex::llm {
namespace {

// Deeper values than this are left to the JSON reader.
constexpr int kMaxSkipDepth = 32;
// Longer numbers too (a long enough integer is a float that overflows, which JSON reading rejects).
constexpr std::size_t kMaxNumberBytes = 64;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// The length of the well-formed UTF-8 sequence (RFC 3629: no overlong forms, no surrogates,
// nothing past U+10FFFF) that starts with a byte of 0x80 or more at `p`, or 0.
std::size_t utf8_sequence_length(const unsigned char* p, const unsigned char* end) {
  const unsigned char lead = p[0];
  const auto in = [&](std::size_t at, unsigned char low, unsigned char high) {
    return p + at < end && p[at] >= low && p[at] <= high;
  };
  if (lead >= 0xC2 && lead <= 0xDF) return in(1, 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    return in(1, low, high) && in(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    return in(1, low, high) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

// One pass over a payload. Every reading function returns false when the payload is not of the
// known shape; the reading then ends and the payload goes to the JSON reader.
class SpanScan {
 public:
  SpanScan(std::string_view payload, std::string& unescaped)
      : p_(reinterpret_cast<const unsigned char*>(payload.data())), end_(p_ + payload.size()), unescaped_(unescaped) {}

  bool chunk(ChunkSpans& spans) {
    blank();
    if (!object_members([&](std::string_view key, unsigned& seen) { return chunk_member(key, seen, spans); })) {
      return false;
    }
    blank();
    return p_ == end_;
  }

 private:
  void blank() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }
  bool take(char c) {
    blank();
    if (p_ == end_ || *p_ != static_cast<unsigned char>(c)) return false;
    ++p_;
    return true;
  }
  bool peek(char c) {
    blank();
    return p_ < end_ && *p_ == static_cast<unsigned char>(c);
  }
  bool word(std::string_view text) {
    if (static_cast<std::size_t>(end_ - p_) < text.size()) return false;
    if (std::string_view(reinterpret_cast<const char*>(p_), text.size()) != text) return false;
    p_ += text.size();
    return true;
  }
  bool null() {
    if (!peek('n')) return false;
    return word("null");
  }
  // A member seen once only: `bit` marks it in `seen`.
  static bool first_time(unsigned& seen, unsigned bit) {
    if ((seen & bit) != 0) return false;
    seen |= bit;
    return true;
  }

  // An object whose members `member` reads, given each key after its colon.
  template <typename Member>
  bool object_members(Member&& member) {
    if (!take('{')) return false;
    unsigned seen = 0;
    if (take('}')) return true;
    for (;;) {
      std::string_view key;
      if (!peek('"') || !string(key) || !take(':')) return false;
      blank();
      if (!member(key, seen)) return false;
      if (take(',')) continue;
      return take('}');
    }
  }

  // A string (the cursor on its quote). `out` views the payload, or the unescaped copy when the
  // string holds an escape.
  bool string(std::string_view& out) {
    ++p_;  // the opening quote
    const unsigned char* start = p_;
    while (p_ < end_) {
      if (end_ - p_ >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p_, sizeof word);
        if (!json_word_needs_a_look(word)) {
          p_ += 8;
          continue;
        }
      }
      const unsigned char c = *p_;
      if (c == '"') {
        out = std::string_view(reinterpret_cast<const char*>(start), static_cast<std::size_t>(p_ - start));
        ++p_;
        return true;
      }
      if (c == '\\') return escaped_string(start, out);
      if (c < 0x20) return false;
      if (c < 0x80) {
        ++p_;
        continue;
      }
      const std::size_t length = utf8_sequence_length(p_, end_);
      if (length == 0) return false;
      p_ += length;
    }
    return false;
  }

  // The rest of a string from its first backslash, unescaped after the plain bytes before it.
  bool escaped_string(const unsigned char* start, std::string_view& out) {
    const std::size_t from = unescaped_.size();
    // The unescaped text is never longer than the payload, whose size the room was made for;
    // keeping within it keeps the earlier views valid.
    const auto room_for = [&](std::size_t bytes) { return unescaped_.size() + bytes <= unescaped_.capacity(); };
    if (!room_for(static_cast<std::size_t>(p_ - start))) return false;
    unescaped_.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(p_ - start));
    while (p_ < end_) {
      const unsigned char c = *p_;
      if (c == '"') {
        ++p_;
        out = std::string_view(unescaped_).substr(from);
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        if (++p_ == end_) return false;
        const unsigned char kind = *p_++;
        char plain = 0;
        switch (kind) {
          case '"': plain = '"'; break;
          case '\\': plain = '\\'; break;
          case '/': plain = '/'; break;
          case 'b': plain = '\b'; break;
          case 'f': plain = '\f'; break;
          case 'n': plain = '\n'; break;
          case 'r': plain = '\r'; break;
          case 't': plain = '\t'; break;
          case 'u': {
            char32_t code = 0;
            if (!hex4(code)) return false;
            if (code >= 0xDC00 && code <= 0xDFFF) return false;  // a low surrogate alone
            if (code >= 0xD800 && code <= 0xDBFF) {
              char32_t low = 0;
              if (!word("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
              code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            }
            if (!room_for(4)) return false;
            append_utf8(unescaped_, code);
            continue;
          }
          default: return false;
        }
        if (!room_for(1)) return false;
        unescaped_.push_back(plain);
        continue;
      }
      std::size_t length = 1;
      if (c >= 0x80) {
        length = utf8_sequence_length(p_, end_);
        if (length == 0) return false;
      }
      if (!room_for(length)) return false;
      unescaped_.append(reinterpret_cast<const char*>(p_), length);
      p_ += length;
    }
    return false;
  }
  bool hex4(char32_t& code) {
    if (end_ - p_ < 4) return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hex_digit(static_cast<char>(*p_++));
      if (digit < 0) return false;
      code = code * 16 + static_cast<char32_t>(digit);
    }
    return true;
  }

  // A string, or null (read as empty).
  bool text_or_null(std::string_view& out) {
    if (peek('"')) return string(out);
    out = {};
    return null();
  }

  // A number of JSON's grammar without an exponent; `whole` is set when it is a non-negative
  // integer of up to 19 digits (always within 64 bits), with its value.
  bool number(bool& whole, std::uint64_t& value) {
    const unsigned char* start = p_;
    whole = true;
    value = 0;
    if (p_ < end_ && *p_ == '-') {
      whole = false;
      ++p_;
    }
    const auto digit = [&] { return p_ < end_ && *p_ >= '0' && *p_ <= '9'; };
    if (!digit()) return false;
    if (*p_ == '0') {
      ++p_;
    } else {
      std::size_t digits = 0;
      for (; digit(); ++p_) {
        if (++digits <= 19) value = value * 10 + static_cast<std::uint64_t>(*p_ - '0');
      }
      if (digits > 19) whole = false;
    }
    if (p_ < end_ && *p_ == '.') {
      whole = false;
      ++p_;
      if (!digit()) return false;
      while (digit()) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) return false;
    return static_cast<std::size_t>(p_ - start) <= kMaxNumberBytes;
  }

  // Any JSON value, checked and passed over.
  bool skip_value(int depth = 0) {
    blank();
    if (p_ == end_) return false;
    switch (*p_) {
      case '"': {
        std::string_view ignored;
        return string(ignored);
      }
      case 'n': return word("null");
      case 't': return word("true");
      case 'f': return word("false");
      case '[': {
        if (depth >= kMaxSkipDepth) return false;
        ++p_;
        if (take(']')) return true;
        for (;;) {
          if (!skip_value(depth + 1)) return false;
          if (take(',')) continue;
          return take(']');
        }
      }
      case '{': {
        if (depth >= kMaxSkipDepth) return false;
        return object_members([&](std::string_view, unsigned&) { return skip_value(depth + 1); });
      }
      default: {
        bool whole = false;
        std::uint64_t value = 0;
        return number(whole, value);
      }
    }
  }

  bool chunk_member(std::string_view key, unsigned& seen, ChunkSpans& spans) {
    if (key == "model") return first_time(seen, 1) && text_or_null(spans.model);
    if (key == "choices") return first_time(seen, 2) && choices(spans);
    if (key == "id" || key == "provider" || key == "object" || key == "created" || key == "system_fingerprint" ||
        key == "service_tier") {
      return skip_value();
    }
    return false;
  }

  bool choices(ChunkSpans& spans) {
    if (null()) return true;
    if (!take('[')) return false;
    if (take(']')) return true;
    spans.has_choice = true;
    if (!object_members([&](std::string_view key, unsigned& seen) { return choice_member(key, seen, spans); })) {
      return false;
    }
    while (take(',')) {
      if (!skip_value()) return false;
    }
    return take(']');
  }

  bool choice_member(std::string_view key, unsigned& seen, ChunkSpans& spans) {
    if (key == "delta") {
      if (!first_time(seen, 1)) return false;
      if (null()) return true;
      spans.has_delta = true;
      return object_members([&](std::string_view name, unsigned& delta_seen) {
        return delta_member(name, delta_seen, spans);
      });
    }
    if (key == "finish_reason") return first_time(seen, 2) && text_or_null(spans.finish_reason);
    if (key == "index" || key == "logprobs" || key == "native_finish_reason") return skip_value();
    return false;
  }

  bool delta_member(std::string_view key, unsigned& seen, ChunkSpans& spans) {
    if (key == "content") return first_time(seen, 1) && text_or_null(spans.content);
    if (key == "reasoning") return first_time(seen, 2) && text_or_null(spans.reasoning);
    if (key == "refusal") return first_time(seen, 4) && text_or_null(spans.refusal);
    if (key == "reasoning_content") return first_time(seen, 8) && text_or_null(spans.reasoning_content);
    if (key == "tool_calls") return first_time(seen, 16) && tool_calls(spans);
    if (key == "reasoning_details") {  // null or empty, which is as if it were absent
      if (!first_time(seen, 32)) return false;
      if (null()) return true;
      return take('[') && take(']');
    }
    if (key == "role") return skip_value();
    return false;
  }

  bool tool_calls(ChunkSpans& spans) {
    if (null()) return true;
    if (!take('[')) return false;
    if (take(']')) return true;
    do {
      ChunkToolCallSpans& call = spans.tool_calls.emplace_back();
      if (!object_members([&](std::string_view key, unsigned& seen) { return tool_call_member(key, seen, call); })) {
        return false;
      }
    } while (take(','));
    return take(']');
  }

  bool tool_call_member(std::string_view key, unsigned& seen, ChunkToolCallSpans& call) {
    if (key == "index") {
      if (!first_time(seen, 1)) return false;
      if (null()) return true;
      bool whole = false;
      return number(whole, call.index) && whole;
    }
    if (key == "id") return first_time(seen, 2) && text_or_null(call.id);
    if (key == "function") {
      if (!first_time(seen, 4)) return false;
      if (null()) return true;
      return object_members([&](std::string_view name, unsigned& function_seen) {
        if (name == "name") return first_time(function_seen, 1) && text_or_null(call.name);
        if (name == "arguments") return first_time(function_seen, 2) && text_or_null(call.arguments);
        return false;
      });
    }
    if (key == "type") return skip_value();
    return false;
  }

  const unsigned char* p_;
  const unsigned char* end_;
  std::string& unescaped_;
};

}  // namespace

const ChunkSpans* ChunkSpanReader::read(std::string_view payload) {
  spans_.model = {};
  spans_.has_choice = false;
  spans_.finish_reason = {};
  spans_.has_delta = false;
  spans_.content = {};
  spans_.refusal = {};
  spans_.reasoning = {};
  spans_.reasoning_content = {};
  spans_.tool_calls.clear();
  unescaped_.clear();
  unescaped_.reserve(payload.size());
  SpanScan scan(payload, unescaped_);
  return scan.chunk(spans_) ? &spans_ : nullptr;
}

}  // namespace quorvex::llm
