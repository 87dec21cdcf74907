#pragma once
// What the store keeps of an agent browser step's outcome beyond its summary: the action it ran, the page it
// left (`url`, `title`) and its capture (`screenshotPath`, `screenshotWorkspacePath`, `screenshotExpiresAtMs`),
// which is what the step's row shows. One row of `raw_event_observation_browser_steps`, written for an
// observation that names its `action` (a browser step's always does). The page's text and structure are the
// model's and are not kept, nor the small preview of the capture, which lies beside the capture itself and goes
// with it.
//
// The table is created at every open when missing, as the edit outcome's are (observation_edit_rows.h): a file
// written before it reads as before, and a build that does not know it leaves its rows alone.

#include <string>
#include <string_view>

namespace quorvex::brain {

// Positional parameters: storage id, action, url, title, screenshot path, screenshot workspace path, screenshot
// expiry (Unix milliseconds).
std::string_view browser_step_insert_sql();

// For the raw event whose storage id `storage_id` (an SQL expression) names: the step as a JSON object (NULL
// without a row; a NULL column left out).
std::string browser_step_json_sql(std::string_view storage_id);

}  // namespace quorvex::brain
