#include "platform/gtk/upload_pool_release.h"

#include <cstdint>

#include <gdk/gdkx.h>

namespace quorvex::platform::gtk {
namespace {

// How long a window must have drawn nothing before its uploads are let go: a
// frame of a stream or an animation comes far sooner.
constexpr guint kQuietMs = 500;
// The client message's first word, telling ours from any other.
constexpr long kDoneMarker = 0x51767570;
// The smallest image cairo still places in the pool is 128 bytes; this one is 4 KiB.
constexpr int kProbeSide = 32;

struct IdleRelease {
  GtkWidget* window = nullptr;
  GdkWindow* filtered = nullptr;  // the X window whose messages the filter reads
  guint timer = 0;
  std::uint64_t frames = 0;           // frames the window has drawn
  std::uint64_t frames_at_check = 0;  // at the timer's last look
  std::uint64_t frames_at_marker = 0; // when the client message left
  bool marker_out = false;
};

void hand_back(IdleRelease& state) {
  // Making a surface takes cairo through its held blocks (freeing those the
  // server is known to be done with); dropping it, unused, detaches a pool
  // with nothing left in it.
  cairo_surface_t* probe =
      gdk_window_create_similar_image_surface(state.filtered, CAIRO_FORMAT_ARGB32, kProbeSide, kProbeSide, 1);
  cairo_surface_destroy(probe);
}

GdkFilterReturn on_x_event(GdkXEvent* native, GdkEvent*, gpointer data) {
  auto& state = *static_cast<IdleRelease*>(data);
  const auto* event = static_cast<XEvent*>(native);
  if (event->type != ClientMessage || event->xclient.format != 32 || event->xclient.message_type != None ||
      event->xclient.data.l[0] != kDoneMarker) {
    return GDK_FILTER_CONTINUE;
  }
  state.marker_out = false;
  // A frame drawn while the message was out has armed the timer again.
  if (state.frames == state.frames_at_marker && state.filtered != nullptr) hand_back(state);
  return GDK_FILTER_REMOVE;
}

void send_marker(IdleRelease& state) {
  Display* display = gdk_x11_display_get_xdisplay(gdk_window_get_display(state.filtered));
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = gdk_x11_window_get_xid(state.filtered);
  event.xclient.message_type = None;
  event.xclient.format = 32;
  event.xclient.data.l[0] = kDoneMarker;
  // An empty event mask sends it to the window's own client: this process.
  XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  XFlush(display);
  state.frames_at_marker = state.frames;
  state.marker_out = true;
}

gboolean on_quiet_check(gpointer data) {
  auto& state = *static_cast<IdleRelease*>(data);
  if (state.frames != state.frames_at_check) {
    state.frames_at_check = state.frames;
    return G_SOURCE_CONTINUE;
  }
  state.timer = 0;
  if (state.filtered != nullptr && !state.marker_out) send_marker(state);
  return G_SOURCE_REMOVE;
}

void watch_x_window(IdleRelease& state) {
  GdkWindow* native = gtk_widget_get_window(state.window);
  if (native == nullptr || !GDK_IS_X11_WINDOW(native)) return;
  state.filtered = native;
  gdk_window_add_filter(native, on_x_event, &state);
}

void forget_x_window(IdleRelease& state) {
  if (state.filtered == nullptr) return;
  gdk_window_remove_filter(state.filtered, on_x_event, &state);
  state.filtered = nullptr;
  state.marker_out = false;
}

gboolean on_draw(GtkWidget*, cairo_t*, gpointer data) {
  auto& state = *static_cast<IdleRelease*>(data);
  ++state.frames;
  if (state.filtered == nullptr) watch_x_window(state);
  if (state.timer == 0 && state.filtered != nullptr) {
    state.frames_at_check = state.frames;
    state.timer = g_timeout_add(kQuietMs, on_quiet_check, &state);
  }
  return FALSE;
}

void on_unrealize(GtkWidget*, gpointer data) { forget_x_window(*static_cast<IdleRelease*>(data)); }

void free_state(gpointer data) {
  auto* state = static_cast<IdleRelease*>(data);
  if (state->timer != 0) g_source_remove(state->timer);
  forget_x_window(*state);
  delete state;
}

}  // namespace

void release_upload_pool_when_idle(GtkWidget* window) {
  if (!GDK_IS_X11_DISPLAY(gtk_widget_get_display(window))) return;
  auto* state = new IdleRelease{};
  state->window = window;
  g_signal_connect(window, "draw", G_CALLBACK(on_draw), state);
  g_signal_connect(window, "unrealize", G_CALLBACK(on_unrealize), state);
  g_object_set_data_full(G_OBJECT(window), "quorvex-upload-pool-release", state, free_state);
}

}  // namespace quorvex::platform::gtk
