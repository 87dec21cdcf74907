#include "browser/guard/page_guard.h"

#include <string>
#include <utility>

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include "browser/page/browser_urls.h"
#include "browser/page/file_pages.h"
#include "browser/page/webmcp_page_scripts.h"
#include "support/base64.h"

namespace quorvex::browser {
namespace {

// How far up openers and pages a target's access is looked for (a chain of popups).
constexpr int kMaxUpstream = 32;

// Every target is held at its start until the guard knows it, and starts the targets of its own
// frames and workers held the same way.
Json attach_held() { return Json{{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}}; }

Json fail_request(const std::string& request_id) {
  return Json{{"requestId", request_id}, {"errorReason", "BlockedByClient"}};
}

Json fulfil_request(const std::string& request_id, const FilePageBody& body) {
  Json headers = Json::array();
  if (body.mime) headers.push_back(Json{{"name", "Content-Type"}, {"value", *body.mime}});
  return Json{{"requestId", request_id},
              {"responseCode", 200},
              {"responseHeaders", std::move(headers)},
              {"body", base64_encode(body.bytes)}};
}

std::string refusal_of(const std::string& url, const std::string& why) { return "Refused " + url + ": " + why; }

constexpr std::string_view kNoDownloads = "the agent browser downloads nothing.";

// At most this many characters of a dialog's message are told.
constexpr std::size_t kToldDialogChars = 300;

// How a page's JavaScript dialog is answered, and what its chat is told of it. An alert is closed; a
// question (confirm, prompt) is answered Cancel, so nothing the page asks is agreed to on the user's
// behalf; a page that asks before it is left is left, as the action that led away from it meant.
struct DialogAnswer {
  bool accept = false;
  std::string told;
};

DialogAnswer dialog_answer(const std::string& type, const std::string& message) {
  std::string said = message.size() > kToldDialogChars ? message.substr(0, kToldDialogChars) + "…" : message;
  const std::string quoted = "\"" + said + "\"";
  if (type == "alert") return {true, "The page showed an alert: " + quoted + ". The agent browser closed it (OK)."};
  if (type == "confirm") {
    return {false, "The page asked to confirm: " + quoted +
                       ". The agent browser answered Cancel: the page was not told yes."};
  }
  if (type == "prompt") {
    return {false, "The page asked for text: " + quoted + ". The agent browser answered Cancel and typed nothing."};
  }
  if (type == "beforeunload") return {true, "The page asked before it was left; the agent browser left it."};
  return {false, "The page opened a " + type + " dialog: " + quoted + ". The agent browser dismissed it."};
}

}  // namespace

PageGuard::PageGuard(const runtime::Executor& blocking, std::vector<std::filesystem::path> app_folders)
    : reads_(boost::asio::make_strand(blocking)), app_folders_(std::move(app_folders)) {}

void PageGuard::grant(const std::string& target_id, FilePageAccess access) {
  std::lock_guard lock(mutex_);
  grants_[target_id] = std::move(access);
}

PageGuard::TabRefusals PageGuard::take_refusals(const std::string& target_id) {
  std::lock_guard lock(mutex_);
  auto found = refusals_.find(target_id);
  if (found == refusals_.end()) return {};
  TabRefusals taken = std::move(found->second);
  refusals_.erase(found);
  return taken;
}

PageGuard::TopDocument PageGuard::top_document(const std::string& target_id) {
  std::lock_guard lock(mutex_);
  auto found = top_documents_.find(target_id);
  return found == top_documents_.end() ? TopDocument{} : found->second;
}

bool PageGuard::is_tab(const CdpPipe& pipe, const std::string& frame) {
  auto session = pipe.session_of_target(frame);
  if (!session) return false;
  auto attached = pipe.attached_target(*session);
  return attached && attached->type == "page";
}

void PageGuard::note_refused_document(const std::string& tab) {
  std::lock_guard lock(mutex_);
  top_documents_[tab].refused = true;
}

void PageGuard::on_top_navigation(CdpPipe& pipe, const CdpMessage& message) {
  auto page = pipe.attached_target(message.session_id);
  if (!page || page->type != "page") return;
  if (message.method == "Page.frameStartedNavigating") {
    if (string_member(message.params, "frameId") != page->target_id ||
        string_member(message.params, "navigationType") != "differentDocument") {
      return;
    }
    std::lock_guard lock(mutex_);
    top_documents_[page->target_id].refused = false;
    return;
  }
  const Json* frame = find_member(message.params, "frame");
  if (frame == nullptr || !frame->is_object() || string_member(*frame, "id") != page->target_id ||
      !string_member(*frame, "parentId").empty()) {
    return;
  }
  std::lock_guard lock(mutex_);
  top_documents_[page->target_id].shown = true;
}

void PageGuard::note(const std::string& tab, std::string refusal, bool document) {
  if (tab.empty()) return;
  std::lock_guard lock(mutex_);
  TabRefusals& noted = refusals_[tab];
  noted.file_page_refused = noted.file_page_refused || document;
  for (const std::string& earlier : noted.told) {
    if (earlier == refusal) return;
  }
  noted.told.push_back(std::move(refusal));
}

void PageGuard::on_message(CdpPipe& pipe, const CdpMessage& message) {
  if (message.kind != CdpMessage::Kind::kEvent) return;
  if (message.method == "Target.attachedToTarget") {
    on_attached(pipe, message);
  } else if (message.method == "Fetch.requestPaused") {
    on_request_paused(pipe, message);
  } else if (message.method == "Target.targetInfoChanged") {
    on_target_changed(pipe, message);
  } else if (message.method == "Browser.downloadWillBegin" || message.method == "Page.downloadWillBegin") {
    // The browser refuses it (its download behaviour is "deny"); the tab's chat hears of it with the
    // action that started it. The page's own word of it comes on the page's session, before the page's
    // reader can see it; the browser's may come later; whichever comes first is noted, once per
    // download. A tab's own frame has the tab's id.
    const std::string url = string_member(message.params, "url");
    const std::string guid = string_member(message.params, "guid");
    {
      std::lock_guard lock(mutex_);
      if (!guid.empty() && !downloads_told_.insert(guid).second) return;
    }
    if (auto granted = grant_of_target(string_member(message.params, "frameId"))) {
      note(granted->tab, refusal_of(url, std::string(kNoDownloads)));
    }
  } else if (message.method == "Page.javascriptDialogOpening") {
    on_dialog(pipe, message);
  } else if (message.method == "Page.javascriptDialogClosed") {
    if (auto page = pipe.attached_target(message.session_id)) {
      std::lock_guard lock(mutex_);
      open_dialogs_.erase(page->target_id);
    }
  } else if (message.method == "Page.frameAttached") {
    if (auto page = pipe.attached_target(message.session_id)) {
      std::lock_guard lock(mutex_);
      frames_[string_member(message.params, "frameId")] = page->target_id;
    }
  } else if (message.method == "Page.frameStartedNavigating" || message.method == "Page.frameNavigated") {
    on_top_navigation(pipe, message);
  } else if (message.method == "Page.frameDetached") {
    std::lock_guard lock(mutex_);
    frames_.erase(string_member(message.params, "frameId"));
  } else if (message.method == "Target.detachedFromTarget") {
    const std::string target = string_member(message.params, "targetId");
    std::lock_guard lock(mutex_);
    upstream_.erase(target);
    grants_.erase(target);
    refusals_.erase(target);
    top_documents_.erase(target);
    open_dialogs_.erase(target);
  }
}

void PageGuard::on_dialog(CdpPipe& pipe, const CdpMessage& message) {
  // Every session of the page with its Page domain on hears of the dialog; it is answered once, at
  // once, on the pipe's strand: a dialog left open holds every request to the page until it is closed.
  auto page = pipe.attached_target(message.session_id);
  if (!page) return;
  {
    std::lock_guard lock(mutex_);
    if (!open_dialogs_.insert(page->target_id).second) return;
  }
  const std::string type = string_member(message.params, "type");
  const DialogAnswer answer = dialog_answer(type, string_member(message.params, "message"));
  pipe.send_now(message.session_id, "Page.handleJavaScriptDialog", Json{{"accept", answer.accept}});
  if (auto granted = grant_of_session(pipe, message.session_id)) note(granted->tab, answer.told);
}

void PageGuard::on_attached(CdpPipe& pipe, const CdpMessage& message) {
  const std::string session = string_member(message.params, "sessionId");
  const Json* info = find_member(message.params, "targetInfo");
  if (session.empty() || info == nullptr || !info->is_object()) return;
  const std::string target = string_member(*info, "targetId");
  std::string upstream = string_member(*info, "openerId");
  if (upstream.empty() && !message.session_id.empty()) {
    if (auto parent = pipe.attached_target(message.session_id)) upstream = parent->target_id;
  }
  if (!upstream.empty() && upstream != target) {
    std::lock_guard lock(mutex_);
    upstream_[target] = upstream;
  }
  // Sent at once, on the pipe's strand, so that they go out before anything sent to the target by
  // whoever reads this attachment; the target starts only after them. A page reports its frames
  // (Page.frameAttached), whose requests the guard then knows to be the page's. Each of its
  // documents starts with the WebMCP bridge, before the page's own scripts.
  const std::string type = string_member(*info, "type");
  if (type == "page" || type == "iframe") {
    pipe.send_now(session, "Page.enable", Json::object());
    pipe.send_now(session, "Page.addScriptToEvaluateOnNewDocument",
                  Json{{"source", std::string(webmcp_bridge_script())}});
  }
  pipe.send_now(session, "Target.setAutoAttach", attach_held());
  pipe.send_now(session, "Runtime.runIfWaitingForDebugger", Json::object());
}

std::optional<PageGuard::Grant> PageGuard::grant_of_session(const CdpPipe& pipe, const std::string& session_id) {
  auto attached = pipe.attached_target(session_id);
  if (!attached) return std::nullopt;
  return grant_of_target(attached->target_id);
}

std::optional<PageGuard::Grant> PageGuard::grant_of_target(std::string target) {
  std::lock_guard lock(mutex_);
  // A frame of a page in the page's process is no target of its own: it is its page's.
  if (auto frame = frames_.find(target); frame != frames_.end()) target = frame->second;
  for (int step = 0; step < kMaxUpstream && !target.empty(); ++step) {
    if (auto granted = grants_.find(target); granted != grants_.end()) return Grant{target, granted->second};
    auto up = upstream_.find(target);
    if (up == upstream_.end()) break;
    target = up->second;
  }
  return std::nullopt;
}

void PageGuard::on_request_paused(CdpPipe& pipe, const CdpMessage& message) {
  // Intercepted for the whole browser (on its own session, set before any page could ask): the
  // frame that asks names the tab, a tab's own frame by the tab's id.
  const std::string session = message.session_id;
  const std::string request_id = string_member(message.params, "requestId");
  const Json* request = find_member(message.params, "request");
  const std::string url = request != nullptr ? string_member(*request, "url") : std::string();
  if (request_id.empty()) return;
  const std::string frame = string_member(message.params, "frameId");
  const auto granted = grant_of_target(frame);
  const auto path = file_url_path(url);
  // A tab's own document, refused, leaves it on the browser's error page.
  const std::string tab_document =
      string_member(message.params, "resourceType") == "Document" && is_tab(pipe, frame) ? frame : std::string();
  if (!granted || !path) {
    if (granted) note(granted->tab, refusal_of(url, std::string(kAddressNotOpen)));
    if (!tab_document.empty()) note_refused_document(tab_document);
    pipe.send_now(session, "Fetch.failRequest", fail_request(request_id));
    return;
  }
  // The file is read (or refused) away from the pipe's strand and the answer handed back to it.
  FilePageRules rules{granted->access, app_folders_};
  std::weak_ptr<CdpPipe> weak_pipe = pipe.shared_from_this();
  boost::asio::post(reads_, [self = shared_from_this(), weak_pipe, session, request_id, url, tab = granted->tab,
                             tab_document, rules = std::move(rules), path = *path] {
    Result<FilePageBody> body = read_file_page(rules, path);
    auto answering = weak_pipe.lock();
    if (!answering) return;
    if (body) {
      answering->post_send(session, "Fetch.fulfillRequest", fulfil_request(request_id, *body));
    } else {
      // Before the page can learn of it. A file the agent may not open, asked for as the tab's own
      // document, leaves the tab on the browser's error page: its page was refused.
      const bool refused_page = body.error_kind() == ErrorKind::kRefused && tab_document == tab;
      self->note(tab, refusal_of(url, body.error()), refused_page);
      if (!tab_document.empty()) self->note_refused_document(tab_document);
      answering->post_send(session, "Fetch.failRequest", fail_request(request_id));
    }
  });
}

void PageGuard::on_target_changed(CdpPipe& pipe, const CdpMessage& message) {
  const Json* info = find_member(message.params, "targetInfo");
  if (info == nullptr || !info->is_object() || string_member(*info, "type") != "page") return;
  const std::string url = string_member(*info, "url");
  if (!is_browser_local_address(url)) return;
  const std::string target = string_member(*info, "targetId");
  auto session = pipe.session_of_target(target);
  if (!session) return;
  if (auto granted = grant_of_session(pipe, *session)) note(granted->tab, refusal_of(url, std::string(kAddressNotOpen)));
  pipe.send_now(*session, "Page.navigate", Json{{"url", "about:blank"}});
}

}  // namespace quorvex::browser
