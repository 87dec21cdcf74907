#include "brain/observation_browser_rows.h"

namespace quorvex::brain {

std::string_view browser_step_insert_sql() {
  return "INSERT OR REPLACE INTO raw_event_observation_browser_steps "
         "(storage_id, action, url, title, screenshot_path, screenshot_workspace_path, screenshot_expires_at_ms) "
         "VALUES (?, ?, ?, ?, ?, ?, ?)";
}

std::string browser_step_json_sql(std::string_view storage_id) {
  // json_patch onto '{}' drops the members whose value is NULL.
  return "(SELECT json_patch('{}', json_object('action', b.action, 'url', b.url, 'title', b.title, "
         "'screenshotPath', b.screenshot_path, 'screenshotWorkspacePath', b.screenshot_workspace_path, "
         "'screenshotExpiresAtMs', b.screenshot_expires_at_ms)) FROM raw_event_observation_browser_steps AS b "
         "WHERE b.storage_id = " +
         std::string(storage_id) + ")";
}

}  // namespace quorvex::brain
