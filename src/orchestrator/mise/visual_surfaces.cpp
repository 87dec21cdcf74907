#include "orchestrator/mise/visual_surfaces.h"

#include <utility>

#include "llm/provider_chat_message.h"
#include "llm/structured_output.h"
#include "orchestrator/mise/mise_structured_call.h"
#include "support/text.h"

namespace quorvex::orchestrator::mise {
namespace {

constexpr std::string_view kLookAtTheProduct =
    "Imagine you are looking at the finished product described by this outcome intent, mockup vision, and list "
    "of things that must be true.";
constexpr std::string_view kNameTheSurfaces =
    "Name the distinct visual surfaces that must exist as PascalCase extensionless filenames and describe what "
    "responsibilities from the mockup vision they are responsible for.";
constexpr std::string_view kNoSurfaceNamed = "empty list";

Json text_property(std::string_view description = {}) {
  Json property = Json{{"type", "string"}};
  if (!description.empty()) property["description"] = std::string(description);
  return property;
}

}  // namespace

std::string build_visual_surfaces_prompt(std::string_view raw_task, const std::vector<std::string>& truths,
                                         std::string_view mockup_text) {
  std::vector<std::string> lines = {std::string(kLookAtTheProduct),
                                    "",
                                    std::string(kNameTheSurfaces),
                                    "",
                                    "OUTCOME INTENT:",
                                    trimmed(raw_task),
                                    "MOCKUP VISION:",
                                    trimmed(mockup_text),
                                    "WHAT MUST BE TRUE:"};
  for (const std::string& truth : truths) {
    if (!is_blank(truth)) lines.push_back("- " + trimmed(truth));
  }
  return join_texts(lines, "\n");
}

Json build_surfaces_schema() {
  Json surface = Json::object();
  surface["type"] = "object";
  surface["additionalProperties"] = false;
  surface["required"] = Json::array({"name", "responsibilities"});
  surface["properties"]["name"] = text_property();
  surface["properties"]["responsibilities"] =
      text_property("What from the mockup vision this surface is responsible for");
  Json schema = Json::object();
  schema["type"] = "object";
  schema["additionalProperties"] = false;
  schema["required"] = Json::array({"surfaces"});
  schema["properties"]["surfaces"] = Json{{"type", "array"}, {"items", surface}};
  return schema;
}

Result<std::vector<records::VisualSurfaceName>> named_surfaces(const records::VisualSurfacesNameOut& reply) {
  std::vector<records::VisualSurfaceName> named;
  for (const records::VisualSurfaceName& surface : reply.surfaces) {
    std::string name = trimmed(surface.name);
    if (name.empty()) continue;
    named.push_back(records::VisualSurfaceName{std::move(name), trimmed(surface.responsibilities)});
  }
  if (named.empty()) return Err(std::string(kEmptySurfaceList));
  return named;
}

std::string render_surfaces_to_build(const std::vector<records::VisualSurfaceName>& surfaces) {
  std::vector<std::string> lines;
  for (const records::VisualSurfaceName& surface : surfaces) {
    if (is_blank(surface.name)) continue;
    std::string line = "- " + trimmed(surface.name);
    if (!is_blank(surface.responsibilities)) line += " \u2014 " + trimmed(surface.responsibilities);
    lines.push_back(std::move(line));
  }
  if (lines.empty()) return {};
  lines.insert(lines.begin(), "Surfaces to build:");
  return join_texts(lines, "\n");
}

Result<records::VisualSurfacesNameOut> read_visual_surfaces_reply(std::string_view candidate) {
  Result<records::VisualSurfacesNameOut> read = records::read_visual_surfaces_name_out_reply(candidate);
  if (read.ok() && !named_surfaces(*read).ok()) return Err(std::string(kNoSurfaceNamed));
  return read;
}

runtime::Task<Result<std::vector<records::VisualSurfaceName>>> run_visual_surfaces_pass(
    std::string raw_task, std::vector<std::string> truths, std::string mockup_text, MiseCallContext context) {
  const MiseClock::time_point started = MiseClock::now();
  MiseStructuredRequest request;
  request.agent_id = std::string(kVisualSurfacesAgent);
  request.actor = std::string(kVisualSurfacesActor);
  request.messages = {llm::new_chat_message("user", build_visual_surfaces_prompt(raw_task, truths, mockup_text))};
  request.schema = build_surfaces_schema();
  request.temperature = kVisualSurfacesTemperature;
  Result<llm::StructuredCompletion<records::VisualSurfacesNameOut>> answered =
      co_await mise_structured_attempts<records::VisualSurfacesNameOut>(context, request, read_visual_surfaces_reply);
  if (!answered.ok()) {
    std::string error = std::string(kVisualSurfacesErrorPrefix) + answered.error();
    // A stopped job leaves no record of the call.
    if (!context.cancel.is_cancelled()) {
      record_failed_mise_wake(context, request.actor, request.messages, error, started);
    }
    co_return Err(std::move(error));
  }
  const MiseRecordJson<records::VisualSurfacesNameOut> to_json = records::visual_surfaces_name_out_json;
  record_mise_call_wake(context, request.actor,
                        mise_call_success<records::VisualSurfacesNameOut>(*answered, to_json), request.messages,
                        started);
  co_return named_surfaces(answered->reply);
}

}  // namespace quorvex::orchestrator::mise
