#pragma once
// A field that is always one fixed word, for the kind of a record among records of one event:
//
//   struct WakeStartItem { Word<"wake_start"> phase; ... };
//   .required("phase", &WakeStartItem::phase)
//
// It is read only from that word (any other text is an unknown variant), written as it and shown as
// {"type": "string", "enum": ["<word>"]}, which the page's types show as the word itself, so the page
// tells the records of one event apart by it.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "records/codec.h"
#include "records/json_schema.h"
#include "support/json.h"

namespace quorvex::records {

// The word, as a template argument.
template <std::size_t N>
struct WordText {
  constexpr WordText(const char (&word)[N]) {  // NOLINT: implicit by design
    for (std::size_t i = 0; i < N; ++i) text[i] = word[i];
  }
  constexpr std::string_view view() const { return {text, N - 1}; }
  char text[N] = {};
};

template <WordText W>
struct Word {
  static constexpr std::string_view text() { return W.view(); }
  friend bool operator==(const Word&, const Word&) = default;
};

template <WordText W>
struct Codec<Word<W>> {
  static ReadStatus read(Deserializer& from, Word<W>& /*out*/) {
    static const std::string words[] = {std::string(W.view())};
    std::size_t index = 0;
    return from.unit_variant(std::span<const std::string>(words), index);
  }
  static void write(JsonWriter& writer, const Word<W>& /*value*/) { writer.string(W.view()); }
  static Json to_value(const Word<W>& /*value*/) { return std::string(W.view()); }
};

template <WordText W>
struct ValueSchema<Word<W>> {
  static Json schema() {
    Json schema = detail::typed_schema("string");
    schema["enum"] = Json::array({std::string(W.view())});
    return schema;
  }
};

}  // namespace quorvex::records
