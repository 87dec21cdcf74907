#include "records/stored/gateway_config.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex::records::stored {
namespace {

std::string gateway_error_of(const Json& value) {
  auto config = read_gateway_config(value);
  return config.ok() ? "<ok>" : config.error();
}

Json five() {
  return Json{{"tunnelId", "t"}, {"deviceName", "d"}, {"deviceSecret", "s"}, {"brokerUrl", "u"}, {"platform", "linux"}};
}

Json with(Json base, const char* key, Json value) {
  base[key] = std::move(value);
  return base;
}

Json without_gateway_member(Json base, const char* key) {
  base.erase(key);
  return base;
}

TEST(GatewayConfig, ReadsAndKeepsTextsAsGiven) {
  auto config = read_gateway_config(with(with(five(), "region", "eu"), "tunnelId", "   "));
  ASSERT_TRUE(config.ok());
  EXPECT_EQ(config->tunnel_id, "   ");
  EXPECT_EQ(config->platform, "linux");
  EXPECT_FALSE(config->broker_secret);
  EXPECT_FALSE(read_gateway_config(with(five(), "brokerSecret", nullptr))->broker_secret);
  EXPECT_EQ(read_gateway_config(with(five(), "brokerSecret", "b"))->broker_secret, "b");

  auto array = read_gateway_config(Json::array({"t", "d", "s", "u", nullptr, "windows"}));
  ASSERT_TRUE(array.ok());
  EXPECT_FALSE(array->broker_secret);
  EXPECT_EQ(array->platform, "windows");
}

TEST(GatewayConfig, ErrorTexts) {
  struct Case {
    Json value;
    const char* error;
  } cases[] = {
      {with(five(), "platform", nullptr), "invalid type: null, expected a string"},
      {with(five(), "brokerUrl", Json::array()), "invalid type: sequence, expected a string"},
      {without_gateway_member(without_gateway_member(five(), "deviceName"), "platform"), "missing field `deviceName`"},
      {without_gateway_member(five(), "platform"), "missing field `platform`"},
      {Json::array({"t", "d", "s", "u", nullptr}), "invalid length 5, expected struct GatewayConfig with 6 elements"},
      {Json::array({"t", "d", "s", "u"}), "invalid length 4, expected struct GatewayConfig with 6 elements"},
      {Json::array({"t", "d", "s", "u", nullptr, "w", "x"}), "invalid length 7, expected fewer elements in array"},
      {true, "invalid type: boolean `true`, expected struct GatewayConfig"},
  };
  for (const auto& c : cases) EXPECT_EQ(gateway_error_of(c.value), c.error) << c.value.dump();
}

}  // namespace
}  // namespace quorvex::records::stored
