#include "agent/catalogue/research_user_tool_schemas.h"


#include "agent/catalogue/schema_shapes.h"

namespace quorvex::tools {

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
