// A stored object read once into the view of the members its form names.

#include "support/json_members.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

struct RangeMembers {
  const Json* path = nullptr;
  const Json* start = nullptr;
  bool others = false;
};

constexpr JsonMemberName<RangeMembers> kRangeMembers[] = {
    {"path", &RangeMembers::path},
    {"start", &RangeMembers::start},
};

TEST(JsonMembers, EachNamedMemberPointsAtItsValueAndTheRestAreTold) {
  const struct {
    const char* name;
    Json object;
    const char* path;    // the dump of the value "path" points at; null when it points at none
    const char* start;
    bool others;
  } cases[] = {
      {"both named members", Json::parse(R"({"path":"/a","start":3})"), R"("/a")", "3", false},
      {"one absent", Json::parse(R"({"start":null})"), nullptr, "null", false},
      {"another member beside", Json::parse(R"({"note":1,"path":2})"), "2", nullptr, true},
      {"only others", Json::parse(R"({"Path":"/a"})"), nullptr, nullptr, true},
      {"the empty object", Json::object(), nullptr, nullptr, false},
      {"a list, which has no members", Json::parse(R"(["path","start"])"), nullptr, nullptr, false},
      {"a text", Json("path"), nullptr, nullptr, false},
  };
  for (const auto& each : cases) {
    const RangeMembers members = json_members(each.object, kRangeMembers);
    const auto dump = [](const Json* value) { return value == nullptr ? std::string("none") : value->dump(); };
    EXPECT_EQ(dump(members.path), each.path ? each.path : "none") << each.name;
    EXPECT_EQ(dump(members.start), each.start ? each.start : "none") << each.name;
    EXPECT_EQ(members.others, each.others) << each.name;
    if (members.path != nullptr) {
      EXPECT_EQ(members.path, &each.object["path"]) << each.name;
    }
  }
}

}  // namespace
}  // namespace quorvex
