#include "agent/side_calls/render_check_receipt.h"

#include <gtest/gtest.h>

#include "records/record_json.h"

#include <string>
#include <vector>

namespace quorvex::gates {
namespace {

tools::ProjectCheckCommand vite_preview() {
  return tools::ProjectCheckCommand{"vite", "/w/app", "app", "npm run preview", "vite preview"};
}

// The receipts byte for byte, keys in the order the turn receipt stores them.
TEST(RenderCheckReceipt, ReceiptsAreWrittenByteForByte) {
  RenderVerdict thrown;
  thrown.url = "http://127.0.0.1:5173/";
  thrown.title = "Broken";
  thrown.console = {browser::ConsoleEntry{"runtime.exceptionThrown", "boom", "http://127.0.0.1:5173/a.js", 3, 7},
                    browser::ConsoleEntry{"runtime.consoleAPICalled.error", "e", std::nullopt, std::nullopt,
                                          std::nullopt},
                    browser::ConsoleEntry{"runtime.consoleAPICalled.assert", "a", "u", -1, std::nullopt}};
  thrown.duration_ms = 42;
  thrown.load_phase = "exception";
  thrown.detail = "[runtime.exceptionThrown] boom";
  RenderVerdict passed;
  passed.passed = true;
  passed.url = "http://127.0.0.1:4173/";
  passed.load_phase = "ready";
  passed.provider = "chrome-beta";

  struct Case {
    const char* name;
    Json receipt;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"failed with console entries", records::to_json_value(render_check_receipt(vite_preview(), thrown)),
       R"({"cwd":"app","detail":"[runtime.exceptionThrown] boom","durationMs":42,"ecosystem":"vite",)"
       R"("kind":"automatic_render_check","label":"vite preview","loadPhase":"exception",)"
       R"("previewCommand":"npm run preview","provider":null,"status":"failed",)"
       R"("summary":"Automatic render check failed.","title":"Broken","uncaughtExceptions":[)"
       R"({"columnNumber":7,"lineNumber":3,"source":"runtime.exceptionThrown","text":"boom",)"
       R"("url":"http://127.0.0.1:5173/a.js"},{"source":"runtime.consoleAPICalled.error","text":"e"},)"
       R"({"lineNumber":-1,"source":"runtime.consoleAPICalled.assert","text":"a","url":"u"}],)"
       R"("url":"http://127.0.0.1:5173/"})"},
      {"passed", records::to_json_value(render_check_receipt(vite_preview(), passed)),
       R"({"cwd":"app","detail":"","durationMs":0,"ecosystem":"vite","kind":"automatic_render_check",)"
       R"("label":"vite preview","loadPhase":"ready","previewCommand":"npm run preview",)"
       R"("provider":"chrome-beta","status":"passed","summary":"Automatic render check passed.","title":"",)"
       R"("uncaughtExceptions":[],"url":"http://127.0.0.1:4173/"})"},
      {"short", records::to_json_value(short_render_check_receipt(vite_preview(), "spawn_failed", "no npm")),
       R"({"cwd":"app","detail":"no npm","ecosystem":"vite","kind":"automatic_render_check",)"
       R"("label":"vite preview","loadPhase":"spawn_failed","previewCommand":"npm run preview",)"
       R"("status":"failed","summary":"Automatic render check failed.","url":""})"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.receipt.dump(), c.text) << c.name;
}

}  // namespace
}  // namespace quorvex::gates
