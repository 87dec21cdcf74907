#include "support/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "records/chat_lane_records.h"
#include "records/record_json.h"

namespace quorvex::records::probe_writer {

struct Report {
  std::string status;
  std::optional<std::uint64_t> rounds;    // written as null when absent
  std::optional<std::string> blocker;     // left out when absent
  std::string summary;                    // left out when empty
  double score = 0;
  std::int32_t exit_code = 0;
  std::vector<std::string> tags;
};
const RecordDescription<Report>& describe(Tag<Report>) {
  static const auto d = RecordDescription<Report>("Report")
                            .required("status", &Report::status)
                            .optional("rounds", &Report::rounds)
                            .defaulted("blocker", &Report::blocker)
                            .omit_when_absent()
                            .defaulted("summary", &Report::summary)
                            .omit_when_empty()
                            .defaulted("score", &Report::score)
                            .defaulted("exitCode", &Report::exit_code)
                            .defaulted("tags", &Report::tags);
  return d;
}

}  // namespace quorvex::records::probe_writer

namespace quorvex::records {
namespace {

using probe_writer::Report;

std::string written(const Json& value, TextForm form) {
  JsonWriter writer(form);
  writer.json(value);
  return std::move(writer).finish().value();
}

TEST(JsonWriter, CompactHasNoWhiteSpace) {
  const nlohmann::ordered_json value = {{"b", {1, true, nullptr}}, {"a", {{"x", "y"}}}, {"e", Json::array()}};
  JsonWriter writer(TextForm::kCompact);
  writer.json(value);
  EXPECT_EQ(std::move(writer).finish().value(), R"({"b":[1,true,null],"a":{"x":"y"},"e":[]})");
}

TEST(JsonWriter, PrettyIndentsTwoSpacesPerLevel) {
  const Json value = {{"a", {{"b", {{"c", 1}}}}}, {"empty", Json::object()}, {"list", {1, Json::array()}}};
  EXPECT_EQ(written(value, TextForm::kPretty),
            "{\n"
            "  \"a\": {\n"
            "    \"b\": {\n"
            "      \"c\": 1\n"
            "    }\n"
            "  },\n"
            "  \"empty\": {},\n"
            "  \"list\": [\n"
            "    1,\n"
            "    []\n"
            "  ]\n"
            "}");
  EXPECT_EQ(written(Json::array(), TextForm::kPretty), "[]");
  EXPECT_EQ(written(Json::object(), TextForm::kPretty), "{}");
  EXPECT_EQ(written("x", TextForm::kPretty), "\"x\"");
}

TEST(JsonWriter, TextsNumbersAndNonFiniteFloats) {
  const Json value = Json::array({"q\"b\\s/\b\f\n\r\t\x01\x1f caf\xC3\xA9", 2.0, 2, -7, 0.1, 1e16,
                                  std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                  18446744073709551615u});
  EXPECT_EQ(written(value, TextForm::kCompact),
            "[\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f caf\xC3\xA9\",2.0,2,-7,0.1,1e16,null,null,"
            "18446744073709551615]");
}

TEST(JsonWriter, InvalidUtf8FailsInsteadOfBeingReplaced) {
  JsonWriter writer(TextForm::kCompact);
  writer.string("ab\xFF");
  auto text = std::move(writer).finish();
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error(), "invalid UTF-8 byte at index 2: 0xFF");
}

TEST(RecordWriter, MembersInFieldOrderWithNullOrLeftOut) {
  Report report;
  report.status = "done";
  report.score = 3.0;
  report.exit_code = -1;
  EXPECT_EQ(write_json_text(report).value(),
            R"({"status":"done","rounds":null,"score":3.0,"exitCode":-1,"tags":[]})");

  report.rounds = 4;
  report.blocker = "";
  report.summary = "ok";
  report.score = std::numeric_limits<double>::quiet_NaN();
  report.tags = {"a"};
  EXPECT_EQ(write_json_text(report).value(),
            R"({"status":"done","rounds":4,"blocker":"","summary":"ok","score":null,"exitCode":-1,"tags":["a"]})");
  EXPECT_EQ(write_json_text(report, TextForm::kPretty).value(),
            "{\n"
            "  \"status\": \"done\",\n"
            "  \"rounds\": 4,\n"
            "  \"blocker\": \"\",\n"
            "  \"summary\": \"ok\",\n"
            "  \"score\": null,\n"
            "  \"exitCode\": -1,\n"
            "  \"tags\": [\n"
            "    \"a\"\n"
            "  ]\n"
            "}");
}

TEST(RecordWriter, JsonValueFormSortsKeys) {
  Report report;
  report.status = "blocked";
  report.summary = "s";
  report.blocker = "b";
  report.rounds = 2;
  const Json value = to_json_value(report);
  EXPECT_EQ(written(value, TextForm::kCompact),
            R"({"blocker":"b","exitCode":0,"rounds":2,"score":0.0,"status":"blocked","summary":"s","tags":[]})");
}

TEST(RecordWriter, NestedRecordsWriteAndReadBack) {
  ChatBinding binding{"chat-1", {"/w", true}, {{"/a", false}, {"/b", true}}};
  const std::string compact = write_json_text(binding).value();
  EXPECT_EQ(compact,
            R"({"chatId":"chat-1","main":{"folder":"/w","isWritable":true},"attached":[{"folder":"/a","isWritable":false},{"folder":"/b","isWritable":true}]})");
  auto back = read_chat_binding_text(write_json_text(binding, TextForm::kPretty).value());
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back->attached.size(), 2u);
  EXPECT_TRUE(back->attached[1].is_writable);
  EXPECT_EQ(write_json_text(back.value()).value(), compact);
}

}  // namespace
}  // namespace quorvex::records
