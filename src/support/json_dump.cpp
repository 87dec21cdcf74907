#include "support/json_dump.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include "support/json_plain_run.h"

namespace quorvex {

namespace {

using Serializer = nlohmann::detail::serializer<Json>;

// What a byte of a text needs: nothing (copied within a run), an escape of two characters, a
// \u00xx escape, or the start of a multi-byte UTF-8 sequence.
enum class ByteClass : std::uint8_t { kPlain, kShortEscape, kLongEscape, kMultiByte };

constexpr std::array<ByteClass, 256> byte_classes() {
  std::array<ByteClass, 256> classes{};
  for (int byte = 0; byte < 0x20; ++byte) classes[byte] = ByteClass::kLongEscape;
  for (int byte : {0x08, 0x09, 0x0A, 0x0C, 0x0D, 0x22, 0x5C}) classes[byte] = ByteClass::kShortEscape;
  for (int byte = 0x80; byte < 0x100; ++byte) classes[byte] = ByteClass::kMultiByte;
  return classes;
}

constexpr std::array<ByteClass, 256> kByteClasses = byte_classes();

char short_escape(unsigned char byte) {
  switch (byte) {
    case 0x08: return 'b';
    case 0x09: return 't';
    case 0x0A: return 'n';
    case 0x0C: return 'f';
    case 0x0D: return 'r';
    default: return static_cast<char>(byte);  // '"' and '\\' stand for themselves
  }
}

// The length of the well-formed UTF-8 sequence at `at` (Unicode's table of well-formed byte
// sequences: no overlong forms, no surrogates, nothing past U+10FFFF), or 0 when it is not one.
std::size_t sequence_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t offset) { return static_cast<unsigned char>(text[at + offset]); };
  const auto continuation = [](unsigned char b, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return b >= low && b <= high;
  };
  const std::size_t left = text.size() - at;
  const unsigned char lead = byte(0);
  if (lead >= 0xC2 && lead <= 0xDF) return left >= 2 && continuation(byte(1)) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (left < 3) return 0;
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    return continuation(byte(1), low, high) && continuation(byte(2)) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (left < 4) return 0;
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    return continuation(byte(1), low, high) && continuation(byte(2)) && continuation(byte(3)) ? 4 : 0;
  }
  return 0;
}

// Appends the quoted, escaped text; false (with `out` as it was) when the text holds a sequence that
// is not UTF-8, whose replacement the caller leaves to the library's own writer.
bool append_quoted_utf8(std::string& out, std::string_view text) {
  const std::size_t start = out.size();
  out.push_back('"');
  std::size_t run = 0;  // the first byte not yet copied
  std::size_t at = 0;
  while (at < text.size()) {
    at = skip_json_plain_words(text, at);
    if (at == text.size()) break;
    const auto byte = static_cast<unsigned char>(text[at]);
    const ByteClass kind = kByteClasses[byte];
    if (kind == ByteClass::kPlain) {
      ++at;
      continue;
    }
    if (kind == ByteClass::kMultiByte) {
      const std::size_t length = sequence_length(text, at);
      if (length == 0) {
        out.resize(start);
        return false;
      }
      at += length;
      continue;
    }
    out.append(text.data() + run, at - run);
    if (kind == ByteClass::kShortEscape) {
      out.push_back('\\');
      out.push_back(short_escape(byte));
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      out.append("\\u00");
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    }
    run = ++at;
  }
  out.append(text.data() + run, text.size() - run);
  out.push_back('"');
  return true;
}

class DumpWriter {
 public:
  explicit DumpWriter(std::string& out) : out_(out) {}

  void value(const Json& value) {
    switch (value.type()) {
      case Json::value_t::object: {
        const auto& members = value.get_ref<const Json::object_t&>();
        out_.push_back('{');
        bool first = true;
        for (const auto& [key, member] : members) {
          if (!first) out_.push_back(',');
          first = false;
          if (!append_quoted_utf8(out_, key)) replaced(Json(key));
          out_.push_back(':');
          this->value(member);
        }
        out_.push_back('}');
        return;
      }
      case Json::value_t::array: {
        const auto& elements = value.get_ref<const Json::array_t&>();
        out_.push_back('[');
        bool first = true;
        for (const Json& element : elements) {
          if (!first) out_.push_back(',');
          first = false;
          this->value(element);
        }
        out_.push_back(']');
        return;
      }
      case Json::value_t::string:
        if (!append_quoted_utf8(out_, value.get_ref<const std::string&>())) replaced(value);
        return;
      case Json::value_t::boolean:
        out_.append(value.get<bool>() ? "true" : "false");
        return;
      case Json::value_t::null:
        out_.append("null");
        return;
      case Json::value_t::number_integer:
        integer(value.get<std::int64_t>());
        return;
      case Json::value_t::number_unsigned:
        integer(value.get<std::uint64_t>());
        return;
      case Json::value_t::binary:
        replaced(value);
        return;
      default:  // floats and the discarded value, as the library writes them
        library().dump(value, false, false, 0);
        return;
    }
  }

  // Whether every text was written as it stands and no binary value was met.
  bool exact() const { return exact_; }

 private:
  template <class Integer>
  void integer(Integer number) {
    std::array<char, 24> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), number);
    out_.append(digits.data(), written.ptr);
  }

  // A text holding an ill-formed sequence, or a binary value, as the library writes it.
  void replaced(const Json& value) {
    exact_ = false;
    library().dump(value, false, false, 0);
  }

  // The library's writer on the same text, made the first time a value needs it.
  Serializer& library() {
    if (!library_) library_.emplace(nlohmann::detail::output_adapter<char, std::string>(out_), ' ',
                                    Json::error_handler_t::replace);
    return *library_;
  }

  std::string& out_;
  std::optional<Serializer> library_;
  bool exact_ = true;
};

}  // namespace

void append_json_dump(std::string& out, const Json& value) { DumpWriter(out).value(value); }

bool append_exact_json_dump(std::string& out, const Json& value) {
  DumpWriter writer(out);
  writer.value(value);
  return writer.exact();
}

bool append_json_string(std::string& out, std::string_view text) {
  if (append_quoted_utf8(out, text)) return true;
  Serializer(nlohmann::detail::output_adapter<char, std::string>(out), ' ', Json::error_handler_t::replace)
      .dump(Json(std::string(text)), false, false, 0);
  return false;
}

}  // namespace quorvex
