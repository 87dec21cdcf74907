#include "agent/catalogue/research_user_tool_schemas.h"

#include <string>

#include "agent/catalogue/schema_shapes.h"

namespace quorvex::tools {

Json research_codebase_schema() {
  Json properties = Json::object();
  properties["question"] = string_property("The standalone repo-aware question to research.");
  return object_schema(properties, {"question"});
}


Json research_web_schema() {
  Json properties = Json::object();
  properties["queries"] = string_array_property("Public web lookups to research together in one round (max " +
                                                    std::to_string(kMaxWebLookupsPerRound) + ").",
                                                {1, kMaxWebLookupsPerRound});
  properties["allowed_domains"] = string_array_property("Optional domains to restrict results to.");
  properties["excluded_domains"] = string_array_property("Optional domains to exclude.");
  return object_schema(properties, {"queries"});
}

Json user_explain_with_whiteboard_schema() {
  Json order = typed_property("integer", "Optional. Array order is used if omitted.");
  order["minimum"] = std::uint64_t{1};
  order["maximum"] = kMaxWhiteboardScenes;

  Json scene = Json::object();
  scene["order"] = std::move(order);
  scene["scene"] = string_property(
      "Describe what to draw in this scene. Include any labels that should appear in the image.");
  scene["heroCaption"] =
      string_property("Optional 2-8 word caption rendered outside the image by the player.");
  scene["heroCaptionPlacement"] = enum_property(
      "Optional caption placement. Prefer below unless the visual clearly needs another placement.",
      {"below", "above", "left", "right"});
  scene["mode"] = enum_property("Use object for a single subject, diagram for a flow or comparison.",
                                {"object", "diagram"});

  Json properties = Json::object();
  properties["scenes"] = object_array_property(
      "Scene beats rendered top-to-bottom in the side panel. One clear idea per scene. 8 max.",
      object_schema(scene, {"scene"}), {1, kMaxWhiteboardScenes});
  return object_schema(properties, {"scenes"});
}

Json user_ask_question_schema() {
  Json option = Json::object();
  option["id"] = string_property("Stable identifier for this option.");
  option["label"] =
      string_property("Display text for this option. Append (Recommended) when first and recommended.");

  Json question = Json::object();
  question["id"] = string_property("Stable identifier for this question.");
  question["prompt"] = string_property("The question text. Do not list the options inside the prompt.");
  question["options"] = object_array_property(
      "Selectable answers. If you recommend one, list it first and append (Recommended) to its label.",
      object_schema(option, {"id", "label"}), {2, std::nullopt});
  question["allow_multiple"] =
      typed_property("boolean", "When true, the user may select more than one option. Defaults to false.");

  Json properties = Json::object();
  properties["questions"] = object_array_property(
      "One or more clarifying questions for the user. The user can always type a custom answer outside the "
      "listed options.",
      object_schema(question, {"id", "prompt", "options"}), {1, std::nullopt});
  return object_schema(properties, {"questions"});
}

}  // namespace quorvex::tools
