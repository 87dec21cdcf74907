#include "llm/model_list.h"

#include <cmath>

#include <gtest/gtest.h>

namespace quorvex::llm {
namespace {

std::vector<std::string> ids(const std::vector<ModelCatalogEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& entry : entries) out.push_back(entry.value);
  return out;
}

std::optional<ModelCatalogEntry> entry(const char* text) { return read_model_catalog_entry(Json::parse(text)); }

TEST(LlmModelList, ModelsUrl) {
  EXPECT_EQ(models_url("https://h.test/v1/chat/completions/"), "https://h.test/v1/models");
  EXPECT_EQ(models_url("https://h.test/v1/Chat/Completions"), "https://h.test/v1/models");
  EXPECT_EQ(models_url("https://h.test/v1/responses"), "https://h.test/v1/models");
  EXPECT_EQ(models_url(" https://h.test/v1 "), "https://h.test/v1/models");
  EXPECT_EQ(models_url(" // "), std::nullopt);
}

TEST(LlmModelList, CatalogShapes) {
  const Json data = Json::parse(R"({"data":[{"id":"  zeta "},{"id":"alpha","name":"Alpha One"}]})");
  auto listed = read_model_catalog(data);
  EXPECT_EQ(ids(listed), (std::vector<std::string>{"alpha", "zeta"}));
  EXPECT_EQ(listed[0].label, "Alpha One");
  EXPECT_EQ(listed[1].label, "zeta");

  EXPECT_EQ(ids(read_model_catalog(Json::parse(R"({"models":[{"name":"m1"}]})"))), (std::vector<std::string>{"m1"}));
  EXPECT_EQ(ids(read_model_catalog(Json::parse(R"([{"id":"b"},{"id":"B"},{"id":"a"}])"))),
            (std::vector<std::string>{"B", "a", "b"}));
  EXPECT_TRUE(read_model_catalog(Json::parse(R"({"data":{"id":"x"}})")).empty());
  EXPECT_TRUE(read_model_catalog(Json::parse(R"({"object":"list"})")).empty());
  // "data" that is not an array falls through to "models".
  EXPECT_EQ(ids(read_model_catalog(Json::parse(R"({"data":null,"models":[{"id":"m"}]})"))),
            (std::vector<std::string>{"m"}));
}

TEST(LlmModelList, SortIsStableAndKeepsDuplicates) {
  auto listed = read_model_catalog(Json::parse(R"([{"id":"m","name":"first"},{"id":"a"},{"id":"m","name":"second"}])"));
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[1].label, "first");
  EXPECT_EQ(listed[2].label, "second");
}

TEST(LlmModelList, EntryIdAndLabel) {
  EXPECT_EQ(entry(R"({"name":" Only "})")->value, "Only");
  EXPECT_EQ(entry(R"({"name":" Only "})")->label, "Only");
  EXPECT_FALSE(entry(R"({"id":"  ","name":"n"})"));  // a blank id is not replaced by the name
  EXPECT_FALSE(entry(R"({"id":5})"));
  EXPECT_FALSE(entry(R"("just text")"));
  EXPECT_EQ(entry(R"({"id":"x","display_name":"  ","name":"N"})")->label, "x");
  EXPECT_EQ(entry(R"({"id":"x","display_name":" Shown ","name":"N"})")->label, "Shown");
}

TEST(LlmModelList, ContextLengthSources) {
  EXPECT_EQ(entry(R"({"id":"x","context_length":" 8192 "})")->context_length, 8192.0);
  EXPECT_EQ(entry(R"({"id":"x","context_length":"lots","contextLength":4096})")->context_length, 4096.0);
  EXPECT_EQ(entry(R"({"id":"x","top_provider":{"context_length":"1e3"}})")->context_length, 1000.0);
  EXPECT_EQ(entry(R"({"id":"x","max_input_tokens":200})")->context_length, 200.0);
  EXPECT_EQ(entry(R"({"id":"x","context_length":null})")->context_length, std::nullopt);
}

TEST(LlmModelList, NumericTexts) {
  struct Case {
    const char* json;
    std::optional<double> value;
  };
  const Case cases[] = {
      {R"(" -2.5e1 ")", -25.0}, {R"("+3")", 3.0},  {R"(".5")", 0.5},    {R"("7.")", 7.0}, {R"(12)", 12.0},
      {R"(1.25)", 1.25},        {R"("0x10")", {}}, {R"("1,5")", {}},    {R"("")", {}},    {R"("e5")", {}},
      {R"("1e")", {}},          {R"(true)", {}},   {R"("12abc")", {}},
  };
  for (const Case& c : cases) {
    const Json value = Json::parse(c.json);
    EXPECT_EQ(numeric_value(&value), c.value) << c.json;
  }
  const Json inf = "INFINITY";
  EXPECT_TRUE(std::isinf(*numeric_value(&inf)));
  const Json nan = "NaN";
  EXPECT_TRUE(std::isnan(*numeric_value(&nan)));
}

TEST(LlmModelList, Pricing) {
  auto pricing = [](const char* text) { return read_model_pricing(Json::parse(text)); };
  EXPECT_EQ(pricing(R"({"pricing":{"prompt":"0.000003","completion":0.000015}})"), (ModelPricing{0.000003, 0.000015}));
  EXPECT_EQ(pricing(R"({"pricing":{"prompt":"0.1"}})"), std::nullopt);
  EXPECT_EQ(pricing(R"({"pricing":{"tokens":{"input":{"price":{"USD":3},"units":1000000},
                                             "output":{"price":{"USD":"15"},"units":"1000000"}}}})"),
            (ModelPricing{3.0 / 1000000, 15.0 / 1000000}));
  EXPECT_EQ(pricing(R"({"pricing":{"tokens":{"input":{"price":{"USD":3},"units":0},
                                             "output":{"price":{"USD":15},"units":1}}}})"),
            std::nullopt);
  EXPECT_EQ(pricing(R"({"providers":[
      {"pricing":{"tokens":{"input":{"price":{"USD":2},"units":1},"output":{"price":{"USD":9},"units":1}}}},
      {"pricing":{"tokens":{"input":{"price":{"USD":3},"units":1},"output":{"price":{"USD":1},"units":1}}}},
      {"pricing":{"tokens":{"input":{"price":{"USD":2},"units":1},"output":{"price":{"USD":8},"units":1}}}},
      {"pricing":{"tokens":{"input":{"price":{"USD":1},"units":1}}}}]})"),
            (ModelPricing{2, 8}));
  EXPECT_EQ(pricing(R"({"providers":{"b":{"pricing":{"tokens":{"input":{"price":{"USD":5},"units":1},
                                                                 "output":{"price":{"USD":5},"units":1}}}}}})"),
            (ModelPricing{5, 5}));
  EXPECT_EQ(read_unit_price(nullptr), std::nullopt);
}

TEST(LlmModelList, EntryJson) {
  ModelCatalogEntry bare{"m", "M", std::nullopt, std::nullopt, std::nullopt};
  EXPECT_EQ(model_catalog_entry_json(bare).dump(), R"({"value":"m","label":"M","contextLength":null})");
  ModelCatalogEntry full{"m", "M", 512.0, 0.5, 1.5};
  EXPECT_EQ(model_catalog_entry_json(full).dump(),
            R"({"value":"m","label":"M","contextLength":512.0,"promptPrice":0.5,"completionPrice":1.5})");
}

TEST(LlmModelList, ConnectionTestFailure) {
  EXPECT_EQ(describe_connection_test_failure(401, Json::parse(R"({"error":{"message":"  bad key  "}})")), "bad key");
  EXPECT_EQ(describe_connection_test_failure(400, Json::parse(R"({"error":{"message":" "},"message":"m"})")), "m");
  EXPECT_EQ(describe_connection_test_failure(403, Json::parse(R"({"error":"denied"})")), "denied");
  EXPECT_EQ(describe_connection_test_failure(500, std::nullopt),
            "Provider rejected the connection test (500 Internal Server Error).");
  EXPECT_EQ(describe_connection_test_failure(502, Json::parse(R"({"error":{"code":1}})")),
            "Provider rejected the connection test (502 Bad Gateway).");
}

TEST(LlmModelList, OwnersAndListedHost) {
  EXPECT_EQ(read_model_owners(Json::parse(R"({"data":[{"owned_by":" b "},{"owned_by":"a"},{"owned_by":"b"},
                                                       {"owned_by":" "},{"owned_by":3}]})")),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(read_model_owners(Json::parse(R"({"models":[{"owned_by":"a"}]})")).empty());
  EXPECT_TRUE(is_listed_provider_host("https://API.Catalog.test/v1/models", "api.catalog.test"));
  EXPECT_FALSE(is_listed_provider_host("https://other.test/v1/models", "api.catalog.test"));
  EXPECT_FALSE(is_listed_provider_host("https://other.test/v1/models", ""));
}

TEST(LlmModelList, OwnerCatalogCompletion) {
  const std::vector<Json> answers = {
      Json::parse(R"([{"slug":" m1 ","name":" Model One ","context_window":"4096",
                       "pricing":{"tokens":{"input":{"price":{"USD":1},"units":1000},
                                            "output":{"price":{"USD":2},"units":1000}}}},
                      {"slug":"m2","aliases":["m1","alias2"],"providers":[{"context_window":10},{"context_window":30}]}])"),
      Json::parse(R"({"data":[{"slug":"m2","name":"Later Two","max_input_tokens":99}]})"),
      Json::parse(R"({"unrelated":true})"),
  };
  const auto lookup = owner_catalog_lookup(answers);
  EXPECT_EQ(lookup.at("m1")["name"], " Model One ");  // an alias never replaces a key already there
  EXPECT_EQ(lookup.at("alias2")["slug"], "m2");
  EXPECT_EQ(lookup.at("m2")["name"], "Later Two");  // a later slug replaces the earlier entry

  std::vector<ModelCatalogEntry> entries = {
      {"alias2", "alias2", std::nullopt, std::nullopt, std::nullopt},
      {"m1", "m1", 1000.0, std::nullopt, std::nullopt},
      {"m2", "m2", std::nullopt, std::nullopt, std::nullopt},
      {"unknown", "unknown", std::nullopt, std::nullopt, std::nullopt},
  };
  complete_from_owner_catalogs(entries, lookup);
  EXPECT_EQ(entries[0].context_length, 30.0);
  EXPECT_EQ(entries[0].label, "alias2");
  EXPECT_EQ(entries[1].label, "Model One");
  EXPECT_EQ(entries[1].context_length, 1000.0);  // an existing length stays
  EXPECT_DOUBLE_EQ(*entries[1].prompt_price, 0.001);
  EXPECT_DOUBLE_EQ(*entries[1].completion_price, 0.002);
  EXPECT_EQ(entries[2].label, "Later Two");
  EXPECT_EQ(entries[2].context_length, 99.0);
  EXPECT_EQ(entries[3], (ModelCatalogEntry{"unknown", "unknown", std::nullopt, std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace quorvex::llm
