#include "agent/tools/whiteboard/whiteboard_observation.h"

#include <utility>

#include "agent/tools/whiteboard/whiteboard_scene_script.h"
#include "records/open_record_schema.h"

namespace quorvex::tools {

const records::RecordDescription<WhiteboardSceneFace>& describe(records::Tag<WhiteboardSceneFace>) {
  using R = WhiteboardSceneFace;
  static const auto description = records::RecordDescription<R>("WhiteboardSceneFace")
                                      .required("sceneCount", &R::scene_count)
                                      .required("panelState", &R::panel_state)
                                      .required("sceneScriptReady", &R::scene_script_ready);
  return description;
}

const records::RecordDescription<WhiteboardPanelMount>& describe(records::Tag<WhiteboardPanelMount>) {
  using R = WhiteboardPanelMount;
  static const auto description = records::RecordDescription<R>("WhiteboardPanelMount")
                                      .required("target", &R::target)
                                      .required("state", &R::state)
                                      .required("player", &R::player);
  return description;
}

const records::RecordDescription<WhiteboardObservation>& describe(records::Tag<WhiteboardObservation>) {
  using R = WhiteboardObservation;
  static const auto description = records::RecordDescription<R>("WhiteboardObservation")
                                      .required("kind", &R::kind)
                                      .required("summary", &R::summary)
                                      .required("title", &R::title)
                                      .required("sceneCount", &R::scene_count)
                                      .required("drawPlan", &R::draw_plan)
                                      .optional("whiteboard", &R::whiteboard)
                                      .omit_when_absent()
                                      .optional("panel", &R::panel)
                                      .omit_when_absent()
                                      .optional("sceneScript", &R::scene_script)
                                      .omit_when_absent()
                                      .offered_as<records::OpenRecord<WhiteboardSceneScript>>()
                                      .optional("assets", &R::assets)
                                      .omit_when_absent()
                                      .defaulted("whiteboardRenderUnavailable", &R::render_unavailable)
                                      .omit_when_empty()
                                      .defaulted("retryable", &R::retryable)
                                      .omit_when_empty();
  return description;
}

WhiteboardObservation drawn_whiteboard_observation(std::string title, std::uint64_t scene_count, Json scene_script,
                                                   Json draw_plan, Json assets) {
  WhiteboardObservation observation;
  observation.summary = "Whiteboard explanation generated and sent to the side panel.";
  observation.title = std::move(title);
  observation.scene_count = scene_count;
  observation.draw_plan = std::move(draw_plan);
  observation.whiteboard = WhiteboardSceneFace{.scene_count = scene_count};
  observation.panel = WhiteboardPanelMount{};
  observation.scene_script = std::move(scene_script);
  observation.assets = std::move(assets);
  return observation;
}

WhiteboardObservation undrawable_whiteboard_observation(std::string title, std::uint64_t scene_count, Json draw_plan) {
  WhiteboardObservation observation;
  observation.summary = "Whiteboard scene generation did not produce a drawable scene.";
  observation.title = std::move(title);
  observation.scene_count = scene_count;
  observation.draw_plan = std::move(draw_plan);
  observation.render_unavailable = true;
  observation.retryable = true;
  return observation;
}

}  // namespace quorvex::tools
