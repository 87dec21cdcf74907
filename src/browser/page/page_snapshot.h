#pragma once
// One snapshot of a page as the model reads it: the rendered text, the element refs it handed out,
// the document those refs belong to, and the page's WebMCP tools.

#include <cstdint>
#include <string>
#include <vector>

#include "browser/page/ax_snapshot_text.h"
#include "browser/page/webmcp_tools.h"

namespace quorvex::browser {

struct PageSnapshot {
  std::string text;  // URL and title lines, page text, page structure, WebMCP tools
  std::string url;
  std::string title;
  std::string page_text;  // the page's visible text, as cut for the snapshot
  ElementRefs element_refs;
  ElementRefFrames ref_frames;  // the refs whose nodes live in a frame's process of its own
  std::uint64_t document_id = 0;  // the backend node id of the document root
  std::vector<WebMcpTool> webmcp_tools;
};

}  // namespace quorvex::browser
