// The JSON schema a record's description yields: each field type's schema, explanations, list bounds,
// which fields are required, nested records and enumerations, the members in byte order.

#include "records/json_schema.h"
#include "records/record_json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::records::schema_probe {

enum class Side { kBefore, kAfter };
const EnumDescription<Side>& describe(Tag<Side>) {
  static const EnumDescription<Side> d("Side", {{Side::kBefore, "prepend"}, {Side::kAfter, "append"}});
  return d;
}

struct Span {
  std::string text;
  std::optional<std::string> note;
};
const RecordDescription<Span>& describe(Tag<Span>) {
  static const auto d = RecordDescription<Span>("Span")
                            .required("text", &Span::text)
                            .explained("The span.")
                            .optional("note", &Span::note);
  return d;
}

struct Everything {
  std::string name;
  bool on = false;
  std::uint32_t count = 0;
  double ratio = 0;
  Side side = Side::kBefore;
  std::optional<std::vector<std::string>> tags;
  std::vector<Span> spans;
  std::map<std::string, std::string> labels;
  Json extra;
};
const RecordDescription<Everything>& describe(Tag<Everything>) {
  using R = Everything;
  static const auto d = RecordDescription<R>("Everything")
                            .required("name", &R::name)
                            .explained("Who.")
                            .defaulted("on", &R::on)
                            .defaulted("count", &R::count)
                            .defaulted("ratio", &R::ratio)
                            .required("side", &R::side)
                            .explained("Where.")
                            .optional("tags", &R::tags)
                            .items_between(1, 8)
                            .required({"spans", {"span_list"}}, &R::spans)
                            .defaulted("labels", &R::labels)
                            .defaulted("extra", &R::extra);
  return d;
}

struct Loose {
  std::optional<std::string> only;
};
const RecordDescription<Loose>& describe(Tag<Loose>) {
  static const auto d = RecordDescription<Loose>("Loose").optional("only", &Loose::only);
  return d;
}

// Asked for in the schema, read as defaulted: an absent key reads.
struct Asked {
  std::string word;
  std::string other;
};
const RecordDescription<Asked>& describe(Tag<Asked>) {
  static const auto d = RecordDescription<Asked>("Asked")
                            .defaulted("word", &Asked::word)
                            .offered_required()
                            .required("other", &Asked::other);
  return d;
}

TEST(RecordJsonSchema, EachFieldTypeAndMarkWritesItsSchema) {
  struct Case {
    const char* name;
    Json schema;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"every type", json_schema(describe(Tag<Everything>{})),
       R"({"additionalProperties":false,"properties":{)"
       R"("count":{"type":"integer"},"extra":{},"labels":{"additionalProperties":true,"type":"object"},)"
       R"("name":{"description":"Who.","type":"string"},"on":{"type":"boolean"},"ratio":{"type":"number"},)"
       R"("side":{"description":"Where.","enum":["prepend","append"],"type":"string"},)"
       R"("spans":{"items":{"additionalProperties":false,"properties":{"note":{"type":"string"},)"
       R"("text":{"description":"The span.","type":"string"}},"required":["text"],"type":"object"},"type":"array"},)"
       R"("tags":{"items":{"type":"string"},"maxItems":8,"minItems":1,"type":"array"}},)"
       R"("required":["name","side","spans"],"type":"object"})"},
      {"offered as required", json_schema(describe(Tag<Asked>{})),
       R"({"additionalProperties":false,"properties":{"other":{"type":"string"},"word":{"type":"string"}},)"
       R"("required":["word","other"],"type":"object"})"},
      {"nothing required", json_schema(describe(Tag<Loose>{})),
       R"({"additionalProperties":false,"properties":{"only":{"type":"string"}},"type":"object"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_json_text(c.schema).value(), c.text) << c.name;
  // Reading keeps the field's own presence.
  EXPECT_TRUE(read_from_value<Asked>(Json{{"other", "x"}}).ok());
}

}  // namespace quorvex::records::schema_probe
