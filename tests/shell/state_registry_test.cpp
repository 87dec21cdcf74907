#include "shell/state_registry.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quorvex::shell {
namespace {

struct Counter {
  int value = 0;
};

namespace inner {
struct NeverRegistered {};
}  // namespace inner

TEST(DemangledTypeName, NamesTypesAsWritten) {
  EXPECT_EQ(demangled_type_name(typeid(Counter)), "quorvex::shell::(anonymous namespace)::Counter");
  EXPECT_EQ(demangled_type_name(typeid(int)), "int");
  EXPECT_EQ(demangled_type_name(typeid(std::string)).find("std::"), 0u);
}

TEST(StateRegistry, KeepsTheFirstObjectOfEachType) {
  StateRegistry registry;
  EXPECT_EQ(registry.try_get<Counter>(), nullptr);
  EXPECT_TRUE(registry.manage(std::make_shared<Counter>(Counter{1})));
  EXPECT_FALSE(registry.manage(std::make_shared<Counter>(Counter{2})));
  EXPECT_EQ(registry.get<Counter>().value, 1);
  registry.get<Counter>().value = 5;
  EXPECT_EQ(registry.try_get<Counter>()->value, 5);
}

TEST(StateRegistryDeathTest, FetchingAnUnregisteredTypeIsFatalAndNamesIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  StateRegistry registry;
  EXPECT_DEATH(registry.get<inner::NeverRegistered>(), "state not managed for type .*inner::NeverRegistered");
}

}  // namespace
}  // namespace quorvex::shell
