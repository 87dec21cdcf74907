// Stored file-edit arguments cut down to the edits of given paths.

#include "agent/receipts/reseating/tool_argument_compaction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/json.h"

namespace quorvex::tools {
namespace {

TEST(ToolArgumentCompaction, KeepsTheEditsOfListedPaths) {
  struct Case {
    const char* arguments;
    std::vector<std::string> paths;
    const char* compacted;
  };
  const Case cases[] = {
      {"", {"a"}, ""},
      {"  \n ", {"a"}, "  \n "},
      {" not json {", {"a"}, " not json {"},
      {R"( { "edits": [ {"path":"src/a.ts","x":1}, {"path":"src/b.ts"}, {"x":2} ], "z": true } )",
       {"/src/a.ts"},
       R"({"edits":[{"path":"src/a.ts","x":1}],"z":true})"},
      {R"({"edits":[{"path":"src\\a.ts"}]})", {"src/a.ts"}, R"({"edits":[{"path":"src\\a.ts"}]})"},
      {R"({"b":1,"a":[1, 2]})", {"x"}, R"({"a":[1,2],"b":1})"},
      {R"({"arguments":{"edits":[{"path":"a"},{"path":"b"}]},"payloads":[{"edits":[{"path":"b"}]}]})",
       {"a"},
       R"({"arguments":{"edits":[{"path":"a"}]},"payloads":[{"edits":[]}]})"},
      {R"({"actions":[{"kind":"note"},{"edits":[]},{"edits":[{"path":"a"},{"path":"b"}]},{"path":"b"},
                      {"arguments":{"path":"a"}},{"arguments":{"edits":[{"path":"b"}]},"path":"a"},
                      {"arguments":"text","path":"a"}]})",
       {"a"},
       R"({"actions":[{"kind":"note"},{"edits":[{"path":"a"}]},{"arguments":{"path":"a"}},{"arguments":"text","path":"a"}]})"},
      {R"([{"edits":[{"path":"b"}]},3])", {"a"}, R"([{"edits":[]},3])"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(compact_tool_arguments(c.arguments, c.paths), c.compacted) << c.arguments;
}

TEST(ToolArgumentCompaction, ActionsStayWhenTheyNameAListedPathOrNone) {
  struct Case {
    Json action;
    bool touches;
  };
  const std::vector<std::string> paths{"keep.ts"};
  const Case cases[] = {
      {Json::object(), true},
      {{{"edits", Json::array()}}, false},
      {{{"edits", Json::array({Json{{"path", "/keep.ts"}}})}}, true},
      {{{"edits", "not a list"}, {"path", "other.ts"}}, false},
      {{{"arguments", Json{{"path", 5}}}, {"path", "keep.ts"}}, true},
      {{{"arguments", Json{{"path", "other.ts"}}}, {"path", "keep.ts"}}, false},
      {{{"path", ""}}, false},
  };
  for (const Case& c : cases) {
    const std::string kept = Json{{"actions", Json::array({c.action})}}.dump();
    EXPECT_EQ(compact_tool_arguments(kept, paths), c.touches ? kept : R"({"actions":[]})") << c.action.dump();
  }
}

}  // namespace
}  // namespace quorvex::tools
