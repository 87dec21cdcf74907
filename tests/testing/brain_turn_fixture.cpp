#include "testing/brain_turn_fixture.h"

#include <string>

namespace quorvex::testing {

std::string sample_turn_id(std::int64_t index) { return "turn-" + std::to_string(index); }

Json sample_tool_turn(std::int64_t index, int tool_calls) {
  const std::string id = sample_turn_id(index);
  const std::string stamp = "2026-12-17T10:00:00.000+00:00";
  Json events = Json::array();
  events.push_back({{"id", id + "-user"},
                    {"type", "message"},
                    {"role", "user"},
                    {"content", "Please look at module " + std::to_string(index) + " and tidy the imports."},
                    {"createdAt", stamp}});
  for (int call = 0; call < tool_calls; ++call) {
    const std::string call_id = id + "-call-" + std::to_string(call);
    const std::string path = "src/module_" + std::to_string(index) + "_" + std::to_string(call) + ".ts";
    events.push_back({{"id", call_id},
                      {"type", "tool_call"},
                      {"toolCallId", call_id},
                      {"name", "read_file"},
                      {"status", "completed"},
                      {"args", {{"path", path}, {"startLine", 1}, {"endLine", 120}}},
                      {"metadata", {{"label", "Read " + path}}},
                      {"createdAt", stamp}});
    events.push_back({{"id", call_id + "-result"},
                      {"type", "tool_result"},
                      {"toolCallId", call_id},
                      {"name", "read_file"},
                      {"status", "completed"},
                      {"result", "import { a } from './a';\nexport const value = " + std::to_string(index) + ";\n"},
                      {"observation",
                       {{"kind", "read"},
                        {"source", "workspace"},
                        {"summary", "Read 120 lines of " + path},
                        {"path", path},
                        {"fileCount", 1},
                        {"modelVisible", true},
                        {"paths", {path, "src/a.ts"}},
                        {"files",
                         {{{"path", path}, {"operation", "read"}, {"startLine", 1}, {"endLine", 120}}}}}},
                      {"createdAt", stamp}});
  }
  events.push_back({{"id", id + "-reply"},
                    {"type", "message"},
                    {"role", "assistant"},
                    {"content", "The imports of module " + std::to_string(index) + " are tidy now."},
                    {"createdAt", stamp}});
  return {{"id", id},
          {"userMessage", {{"role", "user"}, {"content", "Please look at module " + std::to_string(index)}}},
          {"startedAt", stamp},
          {"completedAt", stamp},
          {"tokenUsage", {{"prompt_tokens", 1200}, {"completion_tokens", 80}, {"total_tokens", 1280}}},
          {"model", "test/model"},
          {"rawEvents", events},
          {"metadata", {{"hostTurn", true}}},
          {"modelCallTraces",
           {{{"model", "test/model"}, {"request", {{"messages", Json::array()}}}, {"response", "ok"}}}}};
}

}  // namespace quorvex::testing
