#pragma once
// Holds every page of the agent browser to what its chat may open. It watches the DevTools pipe:
// the browser's requests for file: addresses are intercepted for the whole browser (Fetch on the
// browser's own session, set before any page could ask, so no new tab, popup or frame starts
// before it), and each target the browser attaches (tabs, popups, frames in a process of their own,
// workers) is held at its start until the guard knows it, its frames reported. Each intercepted
// request, whatever made it (the model's address, a script's navigation, a frame, a refresh, a
// link, a popup), is answered here: with the file as read beneath the chat's folder
// (page/file_pages.h), or refused. A tab is given its chat's access before it navigates; a popup
// has its opener's, a frame or worker its page's; a target of no chat opens no file. A tab that comes to show a local page of the browser's own (view-source:,
// chrome:, devtools:, filesystem:, a blob of a file page...) is sent back to a blank page. What was
// refused is noted for the tab, for the next tool result to tell the model; so is a download a page
// began (the browser refuses every one), and a JavaScript dialog it opened, which the guard answers
// at once (an alert closed, a question answered Cancel, leaving the page allowed).

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "browser/cdp/cdp_pipe.h"
#include "browser/core/file_page_access.h"
#include "runtime/runtime.h"

namespace quorvex::browser {

class PageGuard : public std::enable_shared_from_this<PageGuard> {
 public:
  // The files are read on `blocking` (a pool of the pipe's own, never the pipe's strand). Made with
  // std::make_shared, and handed every message of the pipe (on_message) from before anything is sent
  // on it.
  PageGuard(const runtime::Executor& blocking, std::vector<std::filesystem::path> app_folders);

  // Handles one message of the pipe, on the pipe's strand (the pipe's watcher).
  void on_message(CdpPipe& pipe, const CdpMessage& message);

  // What the tab's pages (and the popups, frames and workers they start) may open from now on.
  void grant(const std::string& target_id, FilePageAccess access);
  // What was noted for a tab since the last take: the texts, oldest first (the tab's own and those of
  // what it started), and whether one of them refused the file page the tab itself was to show
  // because the agent may not open the file (hidden, outside, the app's) — not a frame of a page, a
  // popup (the tab keeps its page), a missing file or a download.
  struct TabRefusals {
    std::vector<std::string> told;
    bool file_page_refused = false;
  };
  TabRefusals take_refusals(const std::string& target_id);

  // What the guard has seen of a tab's own document: whether the tab shows one yet (a navigation of
  // its top frame committed; a refused one commits the browser's error page) and whether the guard
  // refused the document its latest navigation asked for.
  struct TopDocument {
    bool shown = false;
    bool refused = false;
  };
  TopDocument top_document(const std::string& target_id);

 private:
  struct Grant {
    std::string tab;  // the target the access was granted to
    FilePageAccess access;
  };

  void on_attached(CdpPipe& pipe, const CdpMessage& message);
  void on_request_paused(CdpPipe& pipe, const CdpMessage& message);
  void on_target_changed(CdpPipe& pipe, const CdpMessage& message);
  // Answers a page's JavaScript dialog (alert, confirm, prompt, beforeunload) and notes it for the tab.
  void on_dialog(CdpPipe& pipe, const CdpMessage& message);
  // The access of the target a session belongs to, found up its openers and pages; none: no chat's.
  std::optional<Grant> grant_of_session(const CdpPipe& pipe, const std::string& session_id);
  std::optional<Grant> grant_of_target(std::string target_id);
  void note(const std::string& tab, std::string refusal, bool document = false);
  void on_top_navigation(CdpPipe& pipe, const CdpMessage& message);
  // Whether `frame` is the top frame of a tab (a tab's top frame has the tab's id).
  static bool is_tab(const CdpPipe& pipe, const std::string& frame);
  void note_refused_document(const std::string& tab);

  runtime::Executor reads_;  // one file read at a time
  const std::vector<std::filesystem::path> app_folders_;
  std::mutex mutex_;
  std::unordered_map<std::string, FilePageAccess> grants_;  // tab -> its chat's access
  std::unordered_map<std::string, std::string> upstream_;   // target -> its opener, or the page it runs in
  std::unordered_map<std::string, std::string> frames_;     // frame -> the target whose process runs it
  std::unordered_map<std::string, TabRefusals> refusals_;  // tab -> what was noted and not yet taken
  std::unordered_map<std::string, TopDocument> top_documents_;         // tab -> what it shows
  std::unordered_set<std::string> open_dialogs_;    // targets whose open dialog was answered
  std::unordered_set<std::string> downloads_told_;  // the downloads (by guid) already noted
};

}  // namespace quorvex::browser
