// Where a window's view may go: the app's own pages and the addresses the page may show, a reload of the
// page into a fresh web process, no new windows and no downloads.

#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

#include "platform/gtk/gtk_backend_impl.h"
#include "platform/gtk/page_address.h"
#include "support/diag.h"

namespace quorvex::platform::gtk {

gboolean GtkBackend::on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer data) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (address != nullptr && reloads_own_page(view, action, address)) {
        webkit_policy_decision_ignore(decision);
        auto& record = *static_cast<WindowRecord*>(data);
        record.backend->reload_in_fresh_process(record, address);
        return TRUE;
      }
      if (address != nullptr && may_navigate_to(address)) return FALSE;
      // Opening outside addresses in the system browser is a command of its own.
      diag::line(diag::kDesktop, std::string("navigation refused: ") + (address ? address : ""));
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      // A response the view cannot show would otherwise turn into a
      // download into the user's folders.
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (webkit_response_policy_decision_is_mime_type_supported(response)) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

bool GtkBackend::reloads_own_page(WebKitWebView* view, WebKitNavigationAction* action, const char* address) {
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_RELOAD) return false;
  const char* shown = webkit_web_view_get_uri(view);
  return shown != nullptr && std::string_view(shown) == address && is_app_address(address);
}

}  // namespace quorvex::platform::gtk
