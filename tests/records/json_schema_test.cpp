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

// Records that hold themselves: a node with child nodes, a record holding another that holds
// the first, and a pair of trees side by side.
struct Node {
  std::string name;
  std::optional<std::vector<Node>> children;
};
const RecordDescription<Node>& describe(Tag<Node>) {
  static const auto d = RecordDescription<Node>("Node").required("name", &Node::name).optional("children", &Node::children);
  return d;
}

struct Branch;
struct Twig {
  std::vector<Branch> branches;
};
struct Branch {
  std::string label;
  Twig twig;
};
const RecordDescription<Twig>& describe(Tag<Twig>);
const RecordDescription<Branch>& describe(Tag<Branch>) {
  static const auto d = RecordDescription<Branch>("Branch").required("label", &Branch::label).required("twig", &Branch::twig);
  return d;
}
const RecordDescription<Twig>& describe(Tag<Twig>) {
  static const auto d = RecordDescription<Twig>("Twig").required("branches", &Twig::branches);
  return d;
}

struct Forest {
  std::vector<Node> left;
  Node right;
  Span span;
};
const RecordDescription<Forest>& describe(Tag<Forest>) {
  static const auto d = RecordDescription<Forest>("Forest")
                            .required("left", &Forest::left)
                            .required("right", &Forest::right)
                            .required("span", &Forest::span);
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
       R"("count":{"type":"integer"},"extra":{},"labels":{"additionalProperties":{"type":"string"},"type":"object"},)"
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

// One record read by two tools, offered to each as a schema of its own; what it is offered as is told
// apart from how it is read.
struct Shared {
  std::string mode;
  Json spans;
  std::string hidden;
  std::string url;
  bool flag = false;
};
const RecordDescription<Shared>& describe(Tag<Shared>) {
  using R = Shared;
  static const auto d = RecordDescription<R>("Shared")
                            .defaulted("mode", &R::mode)
                            .offered_to("first")
                            .offered_enum({"open", "shut"})
                            .offered_required()
                            .explained("First's mode.")
                            .offered_to("second")
                            .offered_enum({"scroll"})
                            .explained("Second's mode.")
                            .defaulted("spans", &R::spans, Json::array())
                            .offered_as<std::vector<Span>>()
                            .items_between(1, std::nullopt)
                            .explained("The spans.")
                            .offered_only<bool>("several")
                            .offered_to("first")
                            .offered_required()
                            .explained("Only shown.")
                            .defaulted("hidden", &R::hidden)
                            .not_offered()
                            .required("url", &R::url)
                            .offered_to("second")
                            .defaulted("flag", &R::flag);
  return d;
}

TEST(RecordJsonSchema, OffersAreToldApartFromReading) {
  struct Case {
    const char* name;
    Json schema;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"the record's own schema", json_schema(describe(Tag<Shared>{})),
       R"({"additionalProperties":false,"properties":{"flag":{"type":"boolean"},"spans":{"description":"The spans.",)"
       R"("items":{"additionalProperties":false,"properties":{"note":{"type":"string"},"text":{"description":)"
       R"("The span.","type":"string"}},"required":["text"],"type":"object"},"minItems":1,"type":"array"}},)"
       R"("type":"object"})"},
      {"first", json_schema(describe(Tag<Shared>{}), "first"),
       R"({"additionalProperties":false,"properties":{"mode":{"description":"First's mode.","enum":["open","shut"],)"
       R"("type":"string"},"several":{"description":"Only shown.","type":"boolean"}},)"
       R"("required":["mode","several"],"type":"object"})"},
      {"second", json_schema(describe(Tag<Shared>{}), "second"),
       R"({"additionalProperties":false,"properties":{"mode":{"description":"Second's mode.","enum":["scroll"],)"
       R"("type":"string"},"url":{"type":"string"}},"required":["url"],"type":"object"})"},
      {"an offer no field has", json_schema(describe(Tag<Shared>{}), "third"),
       R"({"additionalProperties":false,"properties":{},"type":"object"})"},
      {"through a template argument", offered_schema<Shared, "second">(),
       R"({"additionalProperties":false,"properties":{"mode":{"description":"Second's mode.","enum":["scroll"],)"
       R"("type":"string"},"url":{"type":"string"}},"required":["url"],"type":"object"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_json_text(c.schema).value(), c.text) << c.name;
}

TEST(RecordJsonSchema, ReadingKeepsItsOwnRulesWhateverTheOffers) {
  // A field offered as a list still reads any value, a field not offered reads, a key only offered is
  // skipped, and a required field offered to one schema only is still required.
  const Result<Shared> read =
      read_from_value<Shared>(Json{{"mode", "anything"}, {"spans", "no list"}, {"several", true},
                                   {"hidden", "kept"}, {"url", "u"}});
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read.value().mode, "anything");
  EXPECT_EQ(read.value().spans, Json("no list"));
  EXPECT_EQ(read.value().hidden, "kept");
  EXPECT_EQ(read.value().url, "u");
  const Result<Shared> without_url = read_from_value<Shared>(Json{{"mode", "open"}});
  ASSERT_FALSE(without_url.ok());
  EXPECT_EQ(without_url.error(), "missing field `url`");
  EXPECT_EQ(read_from_value<Shared>(Json{{"url", "u"}}).value().spans, Json::array());
}

// A record that holds itself is written once under its name and referred to where it is held again, inside it
// or later in the same schema; a record that holds none of itself is written in place each time, unanchored.
TEST(RecordJsonSchema, ARecordThatHoldsItselfIsAnchoredOnceAndReferredTo) {
  const Json node = R"({"$anchor": "Node", "type": "object", "additionalProperties": false,
      "properties": {"name": {"type": "string"}, "children": {"type": "array", "items": {"$ref": "#Node"}}},
      "required": ["name"]})"_json;
  const Json span = json_schema(describe(Tag<Span>{}));
  const struct {
    const char* what;
    Json schema;
    Json expected;
  } cases[] = {
      {"the node itself", json_schema(describe(Tag<Node>{})), node},
      {"a list of nodes", ValueSchema<std::vector<Node>>::schema(), Json{{"type", "array"}, {"items", node}}},
      {"a record holding one that holds it", json_schema(describe(Tag<Twig>{})),
       R"({"$anchor": "Twig", "type": "object", "additionalProperties": false, "required": ["branches"],
           "properties": {"branches": {"type": "array", "items": {"type": "object", "additionalProperties": false,
             "required": ["label", "twig"],
             "properties": {"label": {"type": "string"}, "twig": {"$ref": "#Twig"}}}}}})"_json},
      {"trees side by side", json_schema(describe(Tag<Forest>{})),
       Json{{"type", "object"},
            {"additionalProperties", false},
            {"required", Json::array({"left", "right", "span"})},
            {"properties", {{"left", {{"type", "array"}, {"items", node}}}, {"right", {{"$ref", "#Node"}}}, {"span", span}}}}},
      // Each schema is its own: the next one anchors the node again.
      {"the node once more", json_schema(describe(Tag<Node>{})), node},
  };
  for (const auto& each : cases) EXPECT_EQ(each.schema, each.expected) << each.what << ": " << each.schema.dump();
  EXPECT_EQ(span.find("$anchor"), span.end());
}

}  // namespace quorvex::records::schema_probe
