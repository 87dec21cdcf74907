// The read-files result's description: the members of a read-files call's tool result, byte for byte as
// the read-files arm has always written them.

#include "agent/tools/read_files/read_files_result.h"

#include <gtest/gtest.h>

#include <string>

#include "records/record_json.h"

namespace quorvex::tools {
namespace {

TEST(ReadFilesResult, BodyIsWrittenByteForByte) {
  struct Case {
    ReadFilesResult result;
    std::string body;
  };
  const Case cases[] = {
      {{{"src/a.cpp", "docs/b.md"}}, R"({"inspectPaths":["src/a.cpp","docs/b.md"]})"},
      {{{}}, R"({"inspectPaths":[]})"},
      {{{"src/a.cpp", "src/a.cpp"}}, R"({"inspectPaths":["src/a.cpp","src/a.cpp"]})"},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(records::to_json_value(each.result).dump(), each.body);
    EXPECT_EQ(records::write_json_text(each.result).value(), each.body);
  }
}

}  // namespace
}  // namespace quorvex::tools
