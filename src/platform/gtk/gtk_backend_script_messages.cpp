// The script messages a document other than the window's own page posts (an HTML preview running scripts in
// a frame), answered through the promise its post returned.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <webkit2/webkit2.h>

#include "platform/gtk/gtk_backend_impl.h"
#include "support/diag.h"

namespace quorvex::platform::gtk {
namespace {

// The handler a document other than the window's own page posts to (an HTML preview running
// scripts in a frame): it is a remote document's, answered through the promise its post returned.
// The window's own page speaks through the app's scheme instead (page_transport.h).
constexpr const char* kMessageHandler = "quorvex";

}  // namespace

void GtkBackend::listen_to_script_messages(WindowRecord& record) {
  g_signal_connect(record.content, "script-message-with-reply-received::quorvex", G_CALLBACK(on_script_message),
                   &record);
  webkit_user_content_manager_register_script_message_handler_with_reply(record.content, kMessageHandler, nullptr);
}

gboolean GtkBackend::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                       gpointer data) {
  auto& record = *static_cast<WindowRecord*>(data);
  if (record.backend->shutting_down_) {
    webkit_script_message_reply_return_error_message(reply, "the application is closing");
    return TRUE;
  }
  if (!jsc_value_is_string(value)) {
    diag::line(diag::kDesktop, "page message dropped: not a string");
    webkit_script_message_reply_return_error_message(reply, "a page message must be a string");
    return TRUE;
  }
  gchar* text = jsc_value_to_string(value);
  std::string message = text != nullptr ? text : "";
  g_free(text);
  GtkBackend& self = *record.backend;
  shell::PageSender sender{record.label, shell::permissions::CallContext::Remote, nullptr};
  sender.reply = remote_reply(self, reply, jsc_value_get_context(value));
  if (self.callbacks_.on_page_message) {
    self.callbacks_.on_page_message(std::move(sender), std::move(message));
  } else {
    sender.reply(false, "the application does not take calls yet");
  }
  return TRUE;
}

std::function<void(bool, std::string)> GtkBackend::remote_reply(GtkBackend& self, WebKitScriptMessageReply* reply,
                                                                JSCContext* context) {
  struct Pending {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    ~Pending() {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    }
  };
  std::shared_ptr<Pending> pending(
      new Pending{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(context))});
  return [&self, pending](bool ok, std::string text) {
    self.run_on_main_thread([pending, ok, text = std::move(text)] {
      if (ok) {
        JSCValue* result = jsc_value_new_from_json(pending->context, text.c_str());
        webkit_script_message_reply_return_value(pending->reply, result);
        g_object_unref(result);
      } else {
        webkit_script_message_reply_return_error_message(pending->reply, text.c_str());
      }
    });
  };
}

}  // namespace quorvex::platform::gtk
