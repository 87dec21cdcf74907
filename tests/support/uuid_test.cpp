#include "support/uuid.h"

#include <set>

#include <gtest/gtest.h>

namespace quorvex {
namespace {

TEST(UuidTest, NewIdsAreLowerCaseVersionFourAndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string id = new_uuid_v4();
    ASSERT_EQ(id.size(), 36u);
    EXPECT_EQ(parse_uuid(id), id);  // already canonical
    EXPECT_EQ(id[14], '4');
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(UuidTest, AcceptedForms) {
  const std::string canonical = "0f8fad5b-d9cb-469f-a165-70867728950e";
  for (const char* text : {
           "0f8fad5b-d9cb-469f-a165-70867728950e",
           "0F8FAD5B-D9CB-469F-A165-70867728950E",
           "0f8fad5bd9cb469fa16570867728950e",
           "0F8fad5bD9CB469fa16570867728950E",
           "{0f8fad5b-d9cb-469f-a165-70867728950e}",
           "{0F8FAD5B-D9CB-469F-A165-70867728950E}",
           "urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e",
           "urn:uuid:0F8FAD5B-D9CB-469F-A165-70867728950E",
       }) {
    EXPECT_EQ(parse_uuid(text), canonical) << text;
  }
}

TEST(UuidTest, RejectedForms) {
  for (const char* text : {
           "",
           "0f8fad5b-d9cb-469f-a165-70867728950",     // 35 characters
           "0f8fad5b-d9cb-469f-a165-70867728950e0",   // 37 characters
           "0f8fad5b-d9cb-469f-a165-70867728950g",    // not hex
           "0f8fad5b-d9cb-469f-a165-7086772895 e",
           "0f8fad5bd-9cb-469f-a165-70867728950e",    // hyphen misplaced
           "0f8fad5b_d9cb_469f_a165_70867728950e",
           "0f8fad5bd9cb469fa16570867728950",         // 31 digits
           "0f8fad5bd9cb469fa16570867728950g",
           "{0f8fad5bd9cb469fa16570867728950e}",      // braces need hyphens
           "{0f8fad5b-d9cb-469f-a165-70867728950e",
           "0f8fad5b-d9cb-469f-a165-70867728950e}",
           "URN:UUID:0f8fad5b-d9cb-469f-a165-70867728950e",
           "urn:uuid:0f8fad5bd9cb469fa16570867728950e",
           "urn:uuid:{0f8fad5b-d9cb-469f-a165-70867728950e}",
           " 0f8fad5b-d9cb-469f-a165-70867728950e",
           "0f8fad5b-d9cb-469f-a165-70867728950e\n",
           "+f8fad5b-d9cb-469f-a165-70867728950e",
       }) {
    EXPECT_EQ(parse_uuid(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace quorvex
