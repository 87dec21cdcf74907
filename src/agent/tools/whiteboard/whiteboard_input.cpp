#include "agent/tools/whiteboard/whiteboard_input.h"

#include <cstddef>
#include <string_view>
#include <utility>

#include "agent/core/arguments/tool_input.h"
#include "agent/tools/whiteboard/whiteboard_limits.h"
#include "records/json_schema.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::records {

// An order is written as its number and offered as an integer 1..8.
template <>
struct Codec<tools::SceneOrder> {
  static void write(JsonWriter& writer, const tools::SceneOrder& order) { writer.unsigned_integer(order.number); }
  static Json to_value(const tools::SceneOrder& order) { return order.number; }
};
template <>
struct ValueSchema<tools::SceneOrder> {
  static Json schema() {
    return Json{{"type", "integer"}, {"minimum", std::uint64_t{1}}, {"maximum", tools::kMaxWhiteboardScenes}};
  }
};

}  // namespace quorvex::records

namespace quorvex::tools {
namespace {

constexpr std::string_view kSceneCountError = "user.explain_with_whiteboard requires 1-8 scenes.";

std::string scene_error(std::size_t number, std::string_view what) {
  return "user.explain_with_whiteboard scene " + std::to_string(number) + std::string(what);
}

records::ReadStatus read_order(records::Deserializer& from, std::optional<SceneOrder>& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out.reset();
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number >= 1 && number <= kMaxWhiteboardScenes) out = SceneOrder{number};
  } else if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number >= 1 && static_cast<std::uint64_t>(number) <= kMaxWhiteboardScenes) {
      out = SceneOrder{static_cast<std::uint64_t>(number)};
    }
  }
  return {};
}

records::ReadStatus read_caption(records::Deserializer& from, std::optional<std::string>& out) {
  std::string text;
  if (records::ReadStatus status = read_trimmed_text_or_empty(from, text); !status.ok()) return status;
  out = text.empty() ? std::nullopt : std::optional<std::string>(std::move(text));
  return {};
}

// A word of the enumeration once trimmed (exact case), else none.
template <class E>
records::ReadStatus read_word(records::Deserializer& from, std::optional<E>& out) {
  std::string text;
  if (records::ReadStatus status = read_trimmed_text_or_empty(from, text); !status.ok()) return status;
  out.reset();
  const auto& description = describe(records::Tag<E>{});
  for (std::size_t i = 0; i < description.words().size(); ++i) {
    if (description.words()[i] == text) out = description.value_at(i);
  }
  return {};
}

// A list's items, each an object read as a scene or none; a value that is not a list gives none.
records::ReadStatus read_scenes(records::Deserializer& from,
                                std::optional<std::vector<std::optional<WhiteboardScene>>>& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out.reset();
  if (!value.is_array()) return {};
  out.emplace();
  for (const Json& item : value) {
    if (!item.is_object()) {
      out->push_back(std::nullopt);
      continue;
    }
    Result<WhiteboardScene> scene = records::read_from_value<WhiteboardScene>(item);
    out->push_back(scene.ok() ? std::optional<WhiteboardScene>(std::move(scene).value()) : WhiteboardScene{});
  }
  return {};
}

}  // namespace

const records::EnumDescription<HeroCaptionPlacement>& describe(records::Tag<HeroCaptionPlacement>) {
  static const records::EnumDescription<HeroCaptionPlacement> description(
      "HeroCaptionPlacement", {{HeroCaptionPlacement::kBelow, "below"},
                               {HeroCaptionPlacement::kAbove, "above"},
                               {HeroCaptionPlacement::kLeft, "left"},
                               {HeroCaptionPlacement::kRight, "right"}});
  return description;
}

const records::EnumDescription<SceneMode>& describe(records::Tag<SceneMode>) {
  static const records::EnumDescription<SceneMode> description(
      "SceneMode", {{SceneMode::kObject, "object"}, {SceneMode::kDiagram, "diagram"}});
  return description;
}

const records::RecordDescription<WhiteboardScene>& describe(records::Tag<WhiteboardScene>) {
  using R = WhiteboardScene;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("WhiteboardScene")
          .field("order", &R::order, Presence::kDefaulted, read_order)
          .omit_when_absent()
          .explained("Optional. Array order is used if omitted.")
          .field("scene", &R::scene, Presence::kDefaulted, read_trimmed_text_or_empty)
          .offered_required()
          .explained("Describe what to draw in this scene. Include any labels that should appear in the image.")
          .field("heroCaption", &R::hero_caption, Presence::kDefaulted, read_caption)
          .omit_when_absent()
          .explained("Optional 2-8 word caption rendered outside the image by the player.")
          .field("heroCaptionPlacement", &R::hero_caption_placement, Presence::kDefaulted,
                 read_word<HeroCaptionPlacement>)
          .omit_when_absent()
          .explained("Optional caption placement. Prefer below unless the visual clearly needs another placement.")
          .field("mode", &R::mode, Presence::kDefaulted, read_word<SceneMode>)
          .omit_when_absent()
          .explained("Use object for a single subject, diagram for a flow or comparison.");
  return description;
}

const records::RecordDescription<WhiteboardInput>& describe(records::Tag<WhiteboardInput>) {
  using R = WhiteboardInput;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("WhiteboardInput")
          .field("scenes", &R::scenes, Presence::kDefaulted, read_scenes)
          .offered_required()
          .explained("Scene beats rendered top-to-bottom in the side panel. One clear idea per scene. 8 max.")
          .items_between(1, kMaxWhiteboardScenes)
          .field("title", &R::title, Presence::kDefaulted, read_trimmed_text_or_empty)
          .not_offered();
  return description;
}

const records::RecordDescription<WhiteboardScenePlan>& describe(records::Tag<WhiteboardScenePlan>) {
  using R = WhiteboardScenePlan;
  static const auto description = records::RecordDescription<R>("WhiteboardScenePlan").required("scenes", &R::scenes);
  return description;
}

Result<std::vector<WhiteboardScene>> checked_whiteboard_scenes(const WhiteboardInput& input) {
  if (!input.scenes || input.scenes->empty() || input.scenes->size() > kMaxWhiteboardScenes) {
    return Err(std::string(kSceneCountError));
  }
  std::vector<WhiteboardScene> scenes;
  std::size_t number = 0;
  for (const std::optional<WhiteboardScene>& scene : *input.scenes) {
    ++number;
    if (!scene) return Err(scene_error(number, " must be an object."));
    if (scene->scene.empty()) return Err(scene_error(number, " requires scene."));
    scenes.push_back(*scene);
  }
  return scenes;
}


}  // namespace quorvex::tools
