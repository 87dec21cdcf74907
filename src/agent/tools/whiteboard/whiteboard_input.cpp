#include "agent/tools/whiteboard/whiteboard_input.h"

#include <cstddef>
#include <string_view>
#include <utility>

#include "agent/core/arguments/tool_input.h"
#include "agent/tools/whiteboard/whiteboard_limits.h"
#include "records/json_schema.h"
#include "records/record_json.h"
#include "support/text.h"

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
  static const auto description =
      records::RecordDescription<R>("WhiteboardInput")
          .field("scenes", &R::scenes, records::Presence::kDefaulted, read_scenes)
          .offered_required()
          .explained("Scene beats rendered top-to-bottom in the side panel. One clear idea per scene. 8 max.")
          .items_between(1, kMaxWhiteboardScenes);
  return description;
}

const records::RecordDescription<WhiteboardTitle>& describe(records::Tag<WhiteboardTitle>) {
  using R = WhiteboardTitle;
  static const auto description = records::RecordDescription<R>("WhiteboardTitle")
                                      .field("title", &R::title, records::Presence::kDefaulted,
                                             read_trimmed_text_or_empty);
  return description;
}

WhiteboardInput read_whiteboard_input(const Json& arguments) {
  WhiteboardInput input = read_tool_input_or_empty<WhiteboardInput>(arguments);
  input.title = read_tool_input_or_empty<WhiteboardTitle>(arguments).title;
  return input;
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

Json whiteboard_scene_list_json(const std::vector<WhiteboardScene>& scenes) {
  Json list = Json::array();
  for (const WhiteboardScene& scene : scenes) list.push_back(records::to_json_value(scene));
  return list;
}

Json whiteboard_scenes_json(const std::vector<WhiteboardScene>& scenes) {
  return Json{{"scenes", whiteboard_scene_list_json(scenes)}};
}


}  // namespace quorvex::tools

namespace quorvex::records {

Json ValueSchema<tools::SceneOrder>::schema() {
  return Json{{"type", "integer"}, {"minimum", std::uint64_t{1}}, {"maximum", tools::kMaxWhiteboardScenes}};
}

}  // namespace quorvex::records
