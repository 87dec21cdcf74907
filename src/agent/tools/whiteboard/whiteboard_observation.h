#pragma once
// The observation on a done whiteboard call's receipt, which opens the side panel's whiteboard: the tool's
// kind, a summary, the title, the scene count and the draw plan always; a drawn scene adds the whiteboard's
// face, the panel it is mounted in, its scene script and its assets, an undrawable one (an image-safety
// refusal of the service) says that it drew nothing and that the call may be tried again.
//
//   drawn:      {kind, summary, title, sceneCount, drawPlan, whiteboard, panel, sceneScript, assets}
//   undrawable: {kind, summary, title, sceneCount, drawPlan, whiteboardRenderUnavailable, retryable}

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/description.h"
#include "support/json.h"

namespace quorvex::tools {

inline constexpr std::string_view kWhiteboardObservationKind = "user.explain_with_whiteboard";
inline constexpr std::string_view kWhiteboardSceneReady = "scene_ready";

// The whiteboard's face of a drawn scene: how many scenes it holds, the panel's state, its script ready.
struct WhiteboardSceneFace {
  std::uint64_t scene_count = 0;
  std::string panel_state{kWhiteboardSceneReady};
  bool scene_script_ready = true;
};
const records::RecordDescription<WhiteboardSceneFace>& describe(records::Tag<WhiteboardSceneFace>);

// Where a drawn scene is mounted: the side panel's whiteboard player, its scene ready.
struct WhiteboardPanelMount {
  std::string target{"side_panel"};
  std::string state{kWhiteboardSceneReady};
  std::string player{"whiteboard"};
};
const records::RecordDescription<WhiteboardPanelMount>& describe(records::Tag<WhiteboardPanelMount>);

struct WhiteboardObservation {
  std::string kind{kWhiteboardObservationKind};
  std::string summary;
  std::string title;             // as the model gave it
  std::uint64_t scene_count = 0;
  Json draw_plan;                // the service's plan, else the scenes the call sent
  std::optional<WhiteboardSceneFace> whiteboard;
  std::optional<WhiteboardPanelMount> panel;
  std::optional<Json> scene_script;  // an object, the service's as it came (whiteboard_scene_script.h)
  std::optional<Json> assets;        // the service's, else []
  bool render_unavailable = false;   // written only when true
  bool retryable = false;            // written only when true
};
const records::RecordDescription<WhiteboardObservation>& describe(records::Tag<WhiteboardObservation>);

// A scene the service drew, mounted in the side panel.
WhiteboardObservation drawn_whiteboard_observation(std::string title, std::uint64_t scene_count, Json scene_script,
                                                   Json draw_plan, Json assets);

// A call the service refused for image safety: nothing drawn, the call may be tried again.
WhiteboardObservation undrawable_whiteboard_observation(std::string title, std::uint64_t scene_count, Json draw_plan);

}  // namespace quorvex::tools
