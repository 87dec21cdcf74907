#include "records/record_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::records::probe {

// Small records that exercise one rule each.

struct Pair {  // two required strings
  std::string chat_id;
  std::string folder;
};
const RecordDescription<Pair>& describe(Tag<Pair>) {
  static const auto d = RecordDescription<Pair>("Pair").required("chatId", &Pair::chat_id).required("folder", &Pair::folder);
  return d;
}

struct ClosedPair {
  std::string chat_id;
  std::string folder;
};
const RecordDescription<ClosedPair>& describe(Tag<ClosedPair>) {
  static const auto d = RecordDescription<ClosedPair>("ClosedPair")
                            .required("chatId", &ClosedPair::chat_id)
                            .required("folder", &ClosedPair::folder)
                            .closed();
  return d;
}

struct Numbers {  // every field defaulted
  std::uint8_t u8 = 0;
  std::uint32_t u32 = 0;
  std::uint64_t u64 = 0;
  std::int32_t i32 = 0;
  std::int64_t i64 = 0;
  double f64 = 0;
};
const RecordDescription<Numbers>& describe(Tag<Numbers>) {
  static const auto d = RecordDescription<Numbers>("Numbers")
                            .defaulted("u8", &Numbers::u8)
                            .defaulted("u32", &Numbers::u32)
                            .defaulted("u64", &Numbers::u64)
                            .defaulted("i32", &Numbers::i32)
                            .defaulted("i64", &Numbers::i64)
                            .defaulted("f64", &Numbers::f64);
  return d;
}

// Fields 2 to 5 defaulted, field 6 required: a short array reports field 6's position.
struct Gapped {
  std::string a;
  std::string b;
  std::string c;
  bool d = false;
  std::optional<std::string> e;
  std::string f;
};
const RecordDescription<Gapped>& describe(Tag<Gapped>) {
  static const auto d = RecordDescription<Gapped>("Gapped")
                            .required("a", &Gapped::a)
                            .defaulted("b", &Gapped::b)
                            .defaulted("c", &Gapped::c)
                            .defaulted("d", &Gapped::d)
                            .defaulted("e", &Gapped::e)
                            .required("f", &Gapped::f);
  return d;
}

struct Presences {
  std::optional<std::string> optional;         // optional: must hold its place in an array
  std::string defaulted = "unset";             // defaulted to "fallback"
  std::optional<std::string> optional_defaulted;
};
const RecordDescription<Presences>& describe(Tag<Presences>) {
  static const auto d = RecordDescription<Presences>("Presences")
                            .optional("optional", &Presences::optional)
                            .defaulted("defaulted", &Presences::defaulted, "fallback")
                            .defaulted("optionalDefaulted", &Presences::optional_defaulted);
  return d;
}

struct Aliased {
  std::string thread_id;
  std::optional<std::string> endpoint;
};
const RecordDescription<Aliased>& describe(Tag<Aliased>) {
  static const auto d = RecordDescription<Aliased>("Aliased")
                            .required({"threadId", {"chatId", "chat_id"}}, &Aliased::thread_id)
                            .defaulted({"endpoint", {"baseUrl", "base_url"}}, &Aliased::endpoint);
  return d;
}

enum class Verdict { kHandBack, kKeepWorking };
const EnumDescription<Verdict>& describe(Tag<Verdict>) {
  static const EnumDescription<Verdict> d("Verdict", {{Verdict::kHandBack, "hand_back"}, {Verdict::kKeepWorking, "keep_working"}});
  return d;
}

enum class Three { kA, kB, kC };
const EnumDescription<Three>& describe(Tag<Three>) {
  static const EnumDescription<Three> d("Three", {{Three::kA, "a"}, {Three::kB, "b"}, {Three::kC, "c"}});
  return d;
}

struct Judged {
  Verdict verdict = Verdict::kHandBack;
  std::string why;
};
const RecordDescription<Judged>& describe(Tag<Judged>) {
  static const auto d =
      RecordDescription<Judged>("Judged").required("verdict", &Judged::verdict).defaulted("why", &Judged::why);
  return d;
}

struct Nested {
  Pair inner;
  std::vector<Pair> list;
  std::map<std::string, std::uint32_t> counts;
  Json any;
};
const RecordDescription<Nested>& describe(Tag<Nested>) {
  static const auto d = RecordDescription<Nested>("Nested")
                            .required("inner", &Nested::inner)
                            .defaulted("list", &Nested::list)
                            .defaulted("counts", &Nested::counts)
                            .defaulted("any", &Nested::any);
  return d;
}

struct One {
  std::string only;
};
const RecordDescription<One>& describe(Tag<One>) {
  static const auto d = RecordDescription<One>("One").required("only", &One::only);
  return d;
}

// A field with a lenient reader of its own: a count given as a number or as a numeric text.
struct Lenient {
  std::uint32_t count = 0;
};
ReadStatus read_count(Deserializer& from, std::uint32_t& out) {
  Scalar found;
  RECORDS_TRY(from.scalar(found));
  if (found.kind == Scalar::Kind::kString && !found.text.empty() &&
      found.text.find_first_not_of("0123456789") == std::string::npos && found.text.size() < 10) {
    out = static_cast<std::uint32_t>(std::stoul(found.text));
    return {};
  }
  if (found.kind == Scalar::Kind::kNumber && found.number.kind == Number::Class::kUnsigned &&
      found.number.unsigned_value <= 0xFFFFFFFFu) {
    out = static_cast<std::uint32_t>(found.number.unsigned_value);
    return {};
  }
  return from.locate(invalid_type(describe_scalar(found), "a count"));
}
const RecordDescription<Lenient>& describe(Tag<Lenient>) {
  static const auto d =
      RecordDescription<Lenient>("Lenient").field("count", &Lenient::count, Presence::kDefaulted, read_count, 1u);
  return d;
}

}  // namespace quorvex::records::probe

namespace quorvex::records {
namespace {

using namespace probe;

template <class T>
std::string value_error(const Json& value) {
  auto read = read_from_value<T>(value);
  return read.ok() ? "<ok>" : read.error();
}

template <class T>
std::string text_error(std::string_view text) {
  auto read = read_from_text<T>(text);
  return read.ok() ? "<ok>" : read.error();
}

// ---- Choosing the form --------------------------------------------------------------------------

TEST(RecordForms, ValuesOtherThanObjectOrArrayNameTheRecord) {
  struct Case {
    Json value;
    const char* error;
  } cases[] = {
      {nullptr, "invalid type: null, expected struct Pair"},
      {true, "invalid type: boolean `true`, expected struct Pair"},
      {5, "invalid type: integer `5`, expected struct Pair"},
      {-5, "invalid type: integer `-5`, expected struct Pair"},
      {1.5, "invalid type: floating point `1.5`, expected struct Pair"},
      {"x\"y", "invalid type: string \"x\\\"y\", expected struct Pair"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error<Pair>(c.value), c.error) << c.value.dump();
  EXPECT_EQ(text_error<Pair>("null"), "invalid type: null, expected struct Pair at line 1 column 4");
  EXPECT_EQ(text_error<Pair>(R"(  "abc")"), "invalid type: string \"abc\", expected struct Pair at line 1 column 7");
}

// ---- Object form --------------------------------------------------------------------------------

TEST(RecordObjectForm, KeysAreVisitedInByteOrderSoTheFirstOffenderInThatOrderFails) {
  // chatId sorts before folder and is read first.
  EXPECT_EQ(value_error<Pair>(Json{{"folder", 7}, {"chatId", 9}}), "invalid type: integer `9`, expected a string");
  // "Z" < "_" < "a": the key `Zeta` is visited before `chatId` and refused by a closed record.
  EXPECT_EQ(value_error<ClosedPair>(Json{{"chatId", 5}, {"Zeta", 1}}),
            "unknown field `Zeta`, expected `chatId` or `folder`");
}

TEST(RecordObjectForm, UnknownKeysAreSkippedByOpenRecordsAndRefusedByClosedOnes) {
  const Json value = {{"chatId", "c"}, {"folder", "f"}, {"extra", {{"deep", {1, 2, {{"x", nullptr}}}}}}};
  auto read = read_from_value<Pair>(value);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->chat_id, "c");
  EXPECT_EQ(read->folder, "f");
  EXPECT_EQ(value_error<ClosedPair>(value), "unknown field `extra`, expected `chatId` or `folder`");
}

TEST(RecordObjectForm, MissingFieldsAreReportedInDeclarationOrderAfterAllKeys) {
  EXPECT_EQ(value_error<Pair>(Json::object()), "missing field `chatId`");
  EXPECT_EQ(value_error<Pair>(Json{{"chatId", "c"}}), "missing field `folder`");
  // A present field with the wrong type fails before any missing-field check.
  EXPECT_EQ(value_error<Pair>(Json{{"folder", 1}}), "invalid type: integer `1`, expected a string");
  // Keys differ by case: `ChatId` is just unknown.
  EXPECT_EQ(value_error<Pair>(Json{{"ChatId", "c"}, {"folder", "f"}}), "missing field `chatId`");
}

TEST(RecordObjectForm, AliasesFillTheFieldAndErrorsNameTheMainKey) {
  for (const char* key : {"threadId", "chatId", "chat_id"}) {
    auto read = read_from_value<Aliased>(Json{{key, "t"}});
    ASSERT_TRUE(read.ok()) << key;
    EXPECT_EQ(read->thread_id, "t");
  }
  EXPECT_EQ(value_error<Aliased>(Json{{"chatId", "a"}, {"threadId", "b"}}), "duplicate field `threadId`");
  EXPECT_EQ(value_error<Aliased>(Json{{"chat_id", "a"}, {"chatId", "b"}}), "duplicate field `threadId`");
  EXPECT_EQ(value_error<Aliased>(Json{{"baseUrl", "a"}, {"endpoint", "b"}, {"threadId", "t"}}),
            "duplicate field `endpoint`");
  // The first of the two spellings in key order already failing wins over the duplicate.
  EXPECT_EQ(value_error<Aliased>(Json{{"chatId", 1}, {"threadId", "b"}}), "invalid type: integer `1`, expected a string");
  // An optional field that null set to none counts as filled.
  EXPECT_EQ(value_error<Aliased>(Json{{"baseUrl", nullptr}, {"endpoint", "b"}, {"threadId", "t"}}),
            "duplicate field `endpoint`");
  EXPECT_EQ(value_error<Aliased>(Json{{"endpoint", "e"}}), "missing field `threadId`");
}

TEST(RecordObjectForm, PresenceRules) {
  auto empty = read_from_value<Presences>(Json::object());
  ASSERT_TRUE(empty.ok());
  EXPECT_FALSE(empty->optional);
  EXPECT_EQ(empty->defaulted, "fallback");
  EXPECT_FALSE(empty->optional_defaulted);

  auto nulls = read_from_value<Presences>(Json{{"optional", nullptr}, {"optionalDefaulted", nullptr}});
  ASSERT_TRUE(nulls.ok());
  EXPECT_FALSE(nulls->optional);
  EXPECT_FALSE(nulls->optional_defaulted);

  // A present null is not absence for a defaulted text.
  EXPECT_EQ(value_error<Presences>(Json{{"defaulted", nullptr}}), "invalid type: null, expected a string");
  // An optional text given a number carries the text's expectation.
  EXPECT_EQ(value_error<Presences>(Json{{"optional", 5}}), "invalid type: integer `5`, expected a string");
}

// ---- Array form ---------------------------------------------------------------------------------

TEST(RecordArrayForm, ElementsFillFieldsInDeclarationOrder) {
  auto read = read_from_value<Pair>(Json::array({"c", "f"}));
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->chat_id, "c");
  EXPECT_EQ(read->folder, "f");

  struct Case {
    Json value;
    const char* error;
  } cases[] = {
      {Json::array(), "invalid length 0, expected struct Pair with 2 elements"},
      {Json::array({"c"}), "invalid length 1, expected struct Pair with 2 elements"},
      {Json::array({"c", "f", "x"}), "invalid length 3, expected fewer elements in array"},
      {Json::array({1, "f", "x"}), "invalid type: integer `1`, expected a string"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error<Pair>(c.value), c.error) << c.value.dump();
  EXPECT_EQ(value_error<One>(Json::array()), "invalid length 0, expected struct One with 1 element");
}

TEST(RecordArrayForm, DefaultedTrailingFieldsMayBeLeftOff) {
  auto empty = read_from_value<Numbers>(Json::array());
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->u32, 0u);

  auto presences = read_from_value<Presences>(Json::array({nullptr}));
  ASSERT_TRUE(presences.ok());
  EXPECT_EQ(presences->defaulted, "fallback");
  // The optional field must hold its place even though it may be null.
  EXPECT_EQ(value_error<Presences>(Json::array()), "invalid length 0, expected struct Presences with 3 elements");

  // The reported position is the required field's own, past the defaulted ones.
  EXPECT_EQ(value_error<Gapped>(Json::array({"a", "b"})), "invalid length 5, expected struct Gapped with 6 elements");
  EXPECT_EQ(value_error<Gapped>(Json::array()), "invalid length 0, expected struct Gapped with 6 elements");
}

// ---- Value readers ------------------------------------------------------------------------------

TEST(ValueReaders, IntegersFloatsAndTheirErrors) {
  struct Case {
    Json value;
    const char* error;
  } cases[] = {
      {{{"u32", 4294967295u}}, "<ok>"},
      {{{"u32", 4294967296u}}, "invalid value: integer `4294967296`, expected u32"},
      {{{"u32", 1.0}}, "invalid type: floating point `1.0`, expected u32"},
      {{{"u32", 3.0}}, "invalid type: floating point `3.0`, expected u32"},
      {{{"u32", "3"}}, "invalid type: string \"3\", expected u32"},
      {{{"u32", -1}}, "invalid value: integer `-1`, expected u32"},
      {{{"u64", -1}}, "invalid value: integer `-1`, expected u64"},
      {{{"u64", "12"}}, "invalid type: string \"12\", expected u64"},
      {{{"u8", 256}}, "invalid value: integer `256`, expected u8"},
      {{{"i32", 2147483648u}}, "invalid value: integer `2147483648`, expected i32"},
      {{{"i32", -2147483649LL}}, "invalid value: integer `-2147483649`, expected i32"},
      {{{"i64", 9223372036854775808u}}, "invalid value: integer `9223372036854775808`, expected i64"},
      {{{"i64", -9223372036854775807LL}}, "<ok>"},
      {{{"i64", 0.5}}, "invalid type: floating point `0.5`, expected i64"},
      {{{"f64", 5}}, "<ok>"},
      {{{"f64", -5}}, "<ok>"},
      {{{"f64", true}}, "invalid type: boolean `true`, expected f64"},
      {{{"f64", nullptr}}, "invalid type: null, expected f64"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error<Numbers>(c.value), c.error) << c.value.dump();
  EXPECT_EQ(read_from_value<Numbers>(Json{{"f64", -5}})->f64, -5.0);
  EXPECT_EQ(read_from_value<Numbers>(Json{{"i64", -9223372036854775807LL}})->i64, -9223372036854775807LL);
}

TEST(ValueReaders, StringsAndBooleansAreNeverConverted) {
  struct Case {
    Json value;
    const char* error;
  } cases[] = {
      {{{"chatId", true}, {"folder", "f"}}, "invalid type: boolean `true`, expected a string"},
      {{{"chatId", Json::array()}, {"folder", "f"}}, "invalid type: sequence, expected a string"},
      {{{"chatId", Json::object()}, {"folder", "f"}}, "invalid type: map, expected a string"},
      {{{"chatId", ""}, {"folder", "  "}}, "<ok>"},  // no trimming, blanks are fine
  };
  for (const auto& c : cases) EXPECT_EQ(value_error<Pair>(c.value), c.error) << c.value.dump();
}

TEST(ValueReaders, ListsMapsNestedRecordsAndAnyValue) {
  const Json value = {{"inner", {"c", "f"}},
                      {"list", {{{"chatId", "a"}, {"folder", "b"}}, {"c", "d"}}},
                      {"counts", {{"x", 1}, {"y", 2}}},
                      {"any", {1, nullptr, "x"}}};
  auto read = read_from_value<Nested>(value);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->inner.folder, "f");
  ASSERT_EQ(read->list.size(), 2u);
  EXPECT_EQ(read->list[1].chat_id, "c");
  EXPECT_EQ(read->counts.at("y"), 2u);
  EXPECT_EQ(read->any, Json::array({1, nullptr, "x"}));

  struct Case {
    Json value;
    const char* error;
  } cases[] = {
      {{{"inner", "x"}}, "invalid type: string \"x\", expected struct Pair"},
      // Errors carry no path: an error inside a nested record reads as at the top.
      {{{"inner", {{"chatId", "c"}}}}, "missing field `folder`"},
      {{{"inner", {"c", "f"}}, {"list", nullptr}}, "invalid type: null, expected a sequence"},
      {{{"inner", {"c", "f"}}, {"list", {{"chatId", "c"}}}}, "invalid type: map, expected a sequence"},
      {{{"inner", {"c", "f"}}, {"list", {{"a", "b"}, 7}}}, "invalid type: integer `7`, expected struct Pair"},
      {{{"inner", {"c", "f"}}, {"counts", {1}}}, "invalid type: sequence, expected a map"},
      {{{"inner", {"c", "f"}}, {"counts", {{"x", -1}}}}, "invalid value: integer `-1`, expected u32"},
      {{{"inner", {"c", "f"}}, {"any", nullptr}}, "<ok>"},  // any value takes null as a value
  };
  for (const auto& c : cases) EXPECT_EQ(value_error<Nested>(c.value), c.error) << c.value.dump();
}

TEST(ValueReaders, EnumerationsFromValues) {
  struct Case {
    Json value;
    const char* error;
  } cases[] = {
      {"keep_working", "<ok>"},
      {{{"keep_working", nullptr}}, "<ok>"},
      {{{"keep_working", 1}}, "invalid type: integer `1`, expected unit"},
      {{{"Keep_working", nullptr}}, "unknown variant `Keep_working`, expected `hand_back` or `keep_working`"},
      {Json::object(), "invalid value: map, expected map with a single key"},
      {{{"hand_back", nullptr}, {"keep_working", nullptr}}, "invalid value: map, expected map with a single key"},
      {3, "invalid type: integer `3`, expected string or map"},
      {nullptr, "invalid type: null, expected string or map"},
      {Json::array({"hand_back"}), "invalid type: sequence, expected string or map"},
      {"KEEP_WORKING", "unknown variant `KEEP_WORKING`, expected `hand_back` or `keep_working`"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error<Verdict>(c.value), c.error) << c.value.dump();
  EXPECT_EQ(*read_from_value<Verdict>(Json{{"keep_working", nullptr}}), Verdict::kKeepWorking);
  EXPECT_EQ(value_error<Three>("d"), "unknown variant `d`, expected one of `a`, `b`, `c`");
}

TEST(ValueReaders, AFieldMayHaveALenientReaderOfItsOwn) {
  EXPECT_EQ(read_from_value<Lenient>(Json{{"count", "12"}})->count, 12u);
  EXPECT_EQ(read_from_value<Lenient>(Json{{"count", 7}})->count, 7u);
  EXPECT_EQ(read_from_value<Lenient>(Json::object())->count, 1u);
  EXPECT_EQ(value_error<Lenient>(Json{{"count", true}}), "invalid type: boolean `true`, expected a count");
  EXPECT_EQ(text_error<Lenient>(R"({"count": "x1"})"), "invalid type: string \"x1\", expected a count at line 1 column 14");
  EXPECT_EQ(write_json_text(Lenient{3}).value(), R"({"count":3})");
}

// ---- Text form ----------------------------------------------------------------------------------

TEST(RecordTextForm, KeysInTextOrderAndRepeatedFieldsFail) {
  // The value form takes the last of a repeated key; the text form refuses it.
  const char* text = R"({"verdict": "hand_back", "verdict": "keep_working"})";
  auto parsed = parse_json_value(text);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(read_from_value<Judged>(*parsed)->verdict, Verdict::kKeepWorking);
  EXPECT_EQ(text_error<Judged>(text), "duplicate field `verdict` at line 1 column 34");
  // Equal values are still a repeat.
  EXPECT_EQ(text_error<Pair>(R"({"folder": "a", "chatId": "c", "folder": "a"})"),
            "duplicate field `folder` at line 1 column 39");
  // In text order `folder` comes first, so its error wins.
  EXPECT_EQ(text_error<Pair>(R"({"folder": 7, "chatId": 9})"), "invalid type: integer `7`, expected a string at line 1 column 12");
  // A repeated unknown key is skipped each time.
  EXPECT_EQ(text_error<Pair>(R"({"x": 1, "x": [2], "chatId": "c", "folder": "f"})"), "<ok>");
}

TEST(RecordTextForm, ErrorsEndWithLineAndColumn) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      // A missing field points at the closing brace.
      {R"({"folder": "f"})", "missing field `chatId` at line 1 column 15"},
      {"{\n  \"chatId\": \"c\"\n}", "missing field `folder` at line 3 column 1"},
      // A wrong value points at the end of that value (or before an array or object).
      {R"({"chatId": true, "folder": "f"})", "invalid type: boolean `true`, expected a string at line 1 column 15"},
      {R"({"chatId": "c", "folder": [1]})", "invalid type: sequence, expected a string at line 1 column 26"},
      {R"({"chatId": "c", "folder": "f", "x": })", "expected value at line 1 column 37"},
      {R"({"chatId": "c", "folder": "f"} x)", "trailing characters at line 1 column 32"},
      {"{} x", "missing field `chatId` at line 1 column 2"},  // the record fails before the trailing text
      // In the array form an extra element fails as trailing characters, a trailing comma as such.
      {R"(["c", "f", "x"])", "trailing characters at line 1 column 12"},
      {R"(["c", "f",])", "trailing comma at line 1 column 11"},
      {R"(["c"])", "invalid length 1, expected struct Pair with 2 elements at line 1 column 5"},
      {"[]", "invalid length 0, expected struct Pair with 2 elements at line 1 column 2"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"({"chatId": "c")", "EOF while parsing an object at line 1 column 14"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_error<Pair>(c.text), c.error) << c.text;
  EXPECT_EQ(text_error<ClosedPair>(R"({"chatId": "c", "tags": []})"),
            "unknown field `tags`, expected `chatId` or `folder` at line 1 column 22");
}

TEST(RecordTextForm, NumbersKeepTheirClass) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"u32": 4294967295})", "<ok>"},
      {R"({"u32": 4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 18"},
      {R"({"u32": 1.0})", "invalid type: floating point `1.0`, expected u32 at line 1 column 11"},
      {R"({"u32": 1e2})", "invalid type: floating point `100.0`, expected u32 at line 1 column 11"},
      {R"({"u64": -1})", "invalid value: integer `-1`, expected u64 at line 1 column 10"},
      {R"({"u64": -0})", "invalid type: floating point `-0.0`, expected u64 at line 1 column 10"},
      {R"({"f64": 18446744073709551616})", "<ok>"},
      {R"({"u64": 18446744073709551616})",
       "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 28"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_error<Numbers>(c.text), c.error) << c.text;
}

TEST(RecordTextForm, EnumerationsFromText) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"("keep_working")", "<ok>"},
      {R"({"keep_working": null})", "<ok>"},
      {R"({"keep_working": 1})", "invalid type: integer `1`, expected unit at line 1 column 18"},
      {R"("nope")", "unknown variant `nope`, expected `hand_back` or `keep_working` at line 1 column 6"},
      // Neither string nor object: the JSON layer's expected-value error.
      {"3", "expected value at line 1 column 1"},
      {"{}", "expected value at line 1 column 2"},
      {R"({"hand_back": null, "keep_working": null})", "expected value at line 1 column 18"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_error<Verdict>(c.text), c.error) << c.text;
}

TEST(RecordTextForm, ListsOfRecordsStopAtTheFirstBadElement) {
  auto list = read_from_text<std::vector<Pair>>(R"([{"chatId": "a", "folder": "b"}, ["c", "d"]])");
  ASSERT_TRUE(list.ok()) << list.error();
  EXPECT_EQ(list->size(), 2u);
  EXPECT_EQ(text_error<std::vector<Pair>>(R"([["c", "d"], {"chatId": "a"}])"),
            "missing field `folder` at line 1 column 28");
  EXPECT_EQ(text_error<std::vector<Pair>>("[]"), "<ok>");
}

TEST(RecordTextForm, DeepNestingIsRefused) {
  const std::string deep = R"({"inner": ["c", "f"], "any": )" + std::string(127, '[') + std::string(127, ']') + "}";
  EXPECT_EQ(text_error<Nested>(deep), "recursion limit exceeded at line 1 column 156");
  const std::string fits = R"({"inner": ["c", "f"], "any": )" + std::string(126, '[') + std::string(126, ']') + "}";
  EXPECT_EQ(text_error<Nested>(fits), "<ok>");
}

}  // namespace
}  // namespace quorvex::records
