#include "agent/tools/tool_result_page_records.h"

#include "agent/tools/browser/browser_tool_call.h"
#include "agent/tools/edit/edit_result_records.h"
#include "agent/tools/read_files/read_files_observation.h"
#include "agent/tools/shared/research_result/research_result.h"
#include "agent/tools/terminal/terminal_control_result.h"
#include "agent/tools/terminal/terminal_results.h"
#include "agent/tools/whiteboard/whiteboard_observation.h"
#include "agent/tools/whiteboard/whiteboard_scene_script.h"
#include "agent/tools/workspace_query/workspace_query_observation.h"
#include "agent/tools/workspace_query/workspace_query_result.h"

namespace quorvex::tools {

void add_tool_result_page_records(records::PageTypeScript& module) {
  module.add_head<ReadFilesObservation>(
      "ReadFilesObservation",
      "The observation of a read, as its tool row reads it: the blocks and inspection records of the paths it read.");
  module.add_head<WorkspaceQueryObservation>(
      "WorkspaceQueryObservation",
      "The observation of a lookup, as its tool row reads it: the paths it listed, and the blocks and inspection "
      "record of the one match it inspected.");
  module.add_head<BatchedQueryMarks>(
      "BatchedQueryMarks", "The marks a later call of a batched lookup adds to the first call's observation.");
  module.add_head<BrowserObservation>(
      "BrowserObservation",
      "The observation of a browser call that succeeded, as its tool row reads it: the page it left and its capture.");
  module.add_head<TerminalReceiptFields>(
      "TerminalReceiptFields",
      "The observation of a finished terminal run's receipt, as its tool row and session card read it: the run's facts and its output.");
  module.add_head<ResearchObservation>(
      "ResearchObservation",
      "The observation of a research call, as its card reads it: its jobs and its wait (a running call's face and a "
      "codebase analysis write the card's keys alike).");
  module.add_head<edit::EditReceiptObservation>(
      "EditReceiptObservation",
      "The observation of an edit call's receipt, as its edit card, approval row and diff view read it: its changes, "
      "its failures, its flight face and its counts (a running call's face holds its flight face alone).");
  module.add_head<TerminalControlObservation>(
      "TerminalControlObservation",
      "The observation of a terminal send or stop, as its tool row reads it: the session, its status at the call's end "
      "and its command.");
  module.add_head<WhiteboardSceneScript>(
      "WhiteboardSceneScript",
      "The scene script of a drawn whiteboard, as its observation passes the scene service's on: the actions the "
      "side panel's player takes its scenes and captions from.");
  module.add_head<WhiteboardObservation>(
      "WhiteboardObservation",
      "The observation of a done whiteboard call, as the side panel's whiteboard and the thread's list of whiteboards "
      "read it: a drawn scene with its script and plan, or an undrawable one that may be tried again.");
}

}  // namespace quorvex::tools
