// The GTK window backend against real windows and web views (under Xvfb).

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include "platform/gtk/gtk_backend.h"
#include "platform/gtk/gtk_test_support.h"
#include "shell/backend.h"
#include "testing/eventually.h"
#include "testing/local_http_server.h"

namespace quorvex::platform::gtk {
namespace {

using ::testing::AllOf;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::IsSupersetOf;
using namespace quorvex::platform::gtk::testing;
using namespace quorvex::shell;

// A page script that reports to the test through the backend's transport.
constexpr const char* kPost = "window.__QUORVEX_TRANSPORT__.post";

WindowConfig small_window(std::string label, std::string page = "index.html") {
  WindowConfig config;
  config.label = std::move(label);
  config.page = std::move(page);
  config.width = 640;
  config.height = 480;
  config.min_width = 320;
  config.min_height = 240;
  return config;
}

std::string rgba_text(const GdkRGBA& colour) {
  gchar* text = gdk_rgba_to_string(&colour);
  std::string out = text;
  g_free(text);
  return out;
}

// The web processes this process started (directly or through a sandbox helper), by their
// pids: a process whose chain of parents reaches this one and whose name is WebKit's.
std::vector<pid_t> own_web_processes() {
  // A live process's parent and name (none for one gone or ended and not yet reaped).
  const auto parent_of = [](pid_t pid) -> std::optional<std::pair<pid_t, std::string>> {
    std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (file == nullptr) return std::nullopt;
    char line[1024] = {};
    const std::size_t got = std::fread(line, 1, sizeof line - 1, file);
    std::fclose(file);
    const std::string text(line, got);
    const std::size_t open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 > text.size()) return std::nullopt;
    if (text[close + 2] == 'Z') return std::nullopt;
    return std::pair<pid_t, std::string>(static_cast<pid_t>(std::atoi(text.c_str() + close + 4)),
                                         text.substr(open + 1, close - open - 1));
  };
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto pid = static_cast<pid_t>(std::atoi(name.c_str()));
    const auto self = parent_of(pid);
    if (!self || self->second != "WebKitWebProces") continue;
    for (pid_t at = self->first; at > 1;) {
      if (at == ::getpid()) {
        found.push_back(pid);
        break;
      }
      const auto up = parent_of(at);
      if (!up) break;
      at = up->first;
    }
  }
  return found;
}

struct Recorded {
  std::vector<std::pair<std::string, std::string>> messages;  // label, text
  // Messages of documents other than the window's own page (label, text); each is refused.
  std::vector<std::pair<std::string, std::string>> remote_messages;
  std::vector<std::pair<std::string, shell::WindowEventKind>> window_events;
  std::vector<std::string> menu_ids;
  int exit_requests = 0;
};

class GtkBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pages_ = std::make_shared<TestPages>();
    backend_ = make_gtk_backend(TestPages::lookup(pages_));
  }

  // Records every callback; `on_message` (when set) sees each message of a window's own page.
  void record(std::function<void(const std::string&, const std::string&)> on_message = {}) {
    shell::BackendCallbacks callbacks;
    callbacks.on_page_message = [this, on_message](shell::PageSender sender, std::string text) {
      if (sender.context != shell::permissions::CallContext::Local) {
        recorded_.remote_messages.emplace_back(sender.label, text);
        sender.reply(false, "refused");
        return;
      }
      recorded_.messages.emplace_back(sender.label, text);
      if (on_message) on_message(sender.label, text);
    };
    callbacks.on_menu = [this](const std::string& id) { recorded_.menu_ids.push_back(id); };
    callbacks.on_window_event = [this](const std::string& label, WindowEventKind kind) {
      recorded_.window_events.emplace_back(label, kind);
    };
    callbacks.on_exit_requested = [this] { ++recorded_.exit_requests; };
    backend_->set_callbacks(std::move(callbacks));
  }

  std::shared_ptr<TestPages> pages_;
  std::unique_ptr<shell::Backend> backend_;
  Recorded recorded_;
};

// The transport is in place and the bridge script has run before the page's
// own scripts; page messages reach the shell with the window's label;
// scripts sent with eval_in_page run in the page; closing the last window
// reports CloseRequested, Destroyed, asks to exit and ends the loop with 0.
TEST_F(GtkBackendTest, PageTalksThroughTheTransportAndLastWindowEndsTheLoop) {
  pages_->add_html("/index.html",
                   std::string("<!doctype html><html><head><title>t</title><script>") + kPost +
                       "(JSON.stringify({transport: typeof window.__QUORVEX_TRANSPORT__, bridge: "
                       "window.__bridgeRan === true}));</script></head><body></body></html>");
  record([this](const std::string& label, const std::string& text) {
    if (text.rfind("{", 0) == 0) {
      backend_->eval_in_page("nowhere", "throw new Error('must not run')");
      backend_->eval_in_page(label, std::string(kPost) + "('eval:' + location.href)");
    } else {
      ASSERT_TRUE(backend_->close_window(label).ok());
    }
  });
  int code = run_bounded(*backend_, [this] {
    ASSERT_TRUE(backend_->create_window(small_window("main"), "window.__bridgeRan = true;").ok());
  });

  EXPECT_EQ(code, 0);
  EXPECT_THAT(recorded_.messages,
              ElementsAre(std::pair<std::string, std::string>("main", R"({"transport":"object","bridge":true})"),
                          std::pair<std::string, std::string>("main", "eval:quorvex-app://localhost/index.html")));
  std::vector<shell::WindowEventKind> kinds;
  for (const auto& [label, kind] : recorded_.window_events) {
    EXPECT_EQ(label, "main");
    if (kind == WindowEventKind::CloseRequested || kind == WindowEventKind::Destroyed) kinds.push_back(kind);
  }
  EXPECT_THAT(kinds, ElementsAre(WindowEventKind::CloseRequested, WindowEventKind::Destroyed));
  EXPECT_EQ(recorded_.exit_requests, 1);
  EXPECT_FALSE(backend_->has_window("main"));
  EXPECT_TRUE(backend_->window_labels().empty());
}

// A page whose web process crashes is loaded again rather than left blank, up to a few times in a
// minute: each crash below is the web process killed from outside, and each load posts once.
TEST_F(GtkBackendTest, APageWhoseWebProcessCrashesIsLoadedAgainAFewTimes) {
  pages_->add_html("/index.html", std::string("<!doctype html><html><head><script>") + kPost +
                                      "('loaded');</script></head><body></body></html>");
  // The web process of an earlier test's window ends on its own a while after that window (the main
  // loop reaps it): the crashes below are of this window's process alone.
  ASSERT_TRUE(quorvex::testing::eventually([] {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    return own_web_processes().empty();
  })) << "an earlier window's web process is still running";
  int crashes = 0;
  record([this, &crashes](const std::string&, const std::string&) {
    const std::vector<pid_t> web = own_web_processes();
    ASSERT_EQ(web.size(), 1u);
    ASSERT_LT(crashes, 4) << "the page was loaded again after its fourth crash in a minute";
    ++crashes;
    ::kill(web.front(), SIGKILL);
    if (crashes == 4) {
      // The fourth crash in the minute is not loaded again: the window is closed a while later.
      g_timeout_add(1500, [](gpointer data) -> gboolean {
        auto* backend = static_cast<shell::Backend*>(data);
        EXPECT_TRUE(backend->close_window("main").ok());
        return G_SOURCE_REMOVE;
      }, backend_.get());
    }
  });
  const int code = run_bounded(*backend_, [this] { ASSERT_TRUE(backend_->create_window(small_window("main"), "").ok()); });

  EXPECT_EQ(code, 0);
  EXPECT_EQ(crashes, 4);
  // The first load and three loads again after the first three crashes.
  EXPECT_EQ(recorded_.messages.size(), 4u);
}

// The page is served from the app's scheme: a module script (crossorigin, as
// the built page has it) imports a second module by a relative address, and
// fetch() reaches an absolute one; query strings are dropped before the
// lookup; a missing file answers 404 and the page goes on.
TEST_F(GtkBackendTest, ServesModulesAndFilesFromTheAppScheme) {
  pages_->add_html("/index.html",
                   "<!doctype html><html><head>"
                   "<link rel=\"modulepreload\" crossorigin href=\"./assets/dep.js\">"
                   "<script type=\"module\" crossorigin src=\"./assets/main.js\"></script>"
                   "</head><body></body></html>");
  pages_->add_script("/assets/main.js",
                     "import { value } from './dep.js';\n"
                     "import { other } from './other.js?v=3';\n"
                     "const note = await (await fetch('/sounds/note.txt')).text();\n"
                     "const missing = await fetch('/sounds/missing.mp3');\n"
                     "let brokenImport = 'loaded';\n"
                     "try { await import('./nowhere.js'); } catch (e) { brokenImport = 'failed'; }\n"
                     "window.__QUORVEX_TRANSPORT__.post(JSON.stringify({value, other, note, missing: missing.status,"
                     " brokenImport, origin: location.origin}));\n");
  pages_->add_script("/assets/dep.js", "export const value = 'from dep';\n");
  pages_->add_script("/assets/other.js", "export const other = 'from other';\n");
  pages_->add("/sounds/note.txt", "chime", "text/plain");
  record([this](const std::string& label, const std::string&) { backend_->request_exit(0); (void)label; });

  int code = run_bounded(*backend_, [this] { ASSERT_TRUE(backend_->create_window(small_window("main"), "").ok()); });

  EXPECT_EQ(code, 0);
  ASSERT_EQ(recorded_.messages.size(), 1u);
  EXPECT_EQ(recorded_.messages[0].second,
            R"({"value":"from dep","other":"from other","note":"chime","missing":404,"brokenImport":"failed",)"
            R"("origin":"quorvex-app://localhost"})");
  EXPECT_THAT(pages_->requested(), IsSupersetOf({"/index.html", "/assets/main.js", "/assets/dep.js",
                                                 "/assets/other.js", "/sounds/note.txt", "/sounds/missing.mp3",
                                                 "/assets/nowhere.js"}));
}

// A window whose page is missing still opens (and runs its bridge script);
// the 404 is an answer, not a crash.
TEST_F(GtkBackendTest, MissingPageStillOpensTheWindow) {
  record([this](const std::string&, const std::string&) { backend_->request_exit(0); });
  int code = run_bounded(*backend_, [this] {
    ASSERT_TRUE(backend_->create_window(small_window("main", "missing.html"), std::string(kPost) +
                                                                                  "('boot:' + location.pathname);")
                    .ok());
  });
  EXPECT_EQ(code, 0);
  ASSERT_EQ(recorded_.messages.size(), 1u);
  EXPECT_EQ(recorded_.messages[0].second, "boot:/missing.html");
  // Looked up for the load, then asked for through the scheme, which answers the 404.
  EXPECT_THAT(pages_->requested(), AllOf(Not(IsEmpty()), Each(std::string("/missing.html"))));
  EXPECT_TRUE(backend_->has_window("main"));
}

// Title, default size, minimum size and resizability come from the config;
// set_title and set_background change the window later.
TEST_F(GtkBackendTest, WindowTakesItsConfig) {
  pages_->add_html("/index.html", "<!doctype html><html><body></body></html>");
  record();
  shell::WindowConfig config = small_window("main");
  config.title = "Quorvex";
  config.width = 900;
  config.height = 640;
  config.min_width = 700;
  config.min_height = 500;

  GtkWindow* window = nullptr;
  int phase = 0;
  std::unique_ptr<Poll> poll;
  int code = run_bounded(*backend_, [&] {
    ASSERT_TRUE(backend_->create_window(config, "").ok());
    window = window_for("main");
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(gtk_window_get_title(window), "Quorvex");
    EXPECT_TRUE(gtk_window_get_resizable(window));
    int width = 0, height = 0;
    gtk_window_get_default_size(window, &width, &height);
    EXPECT_EQ(width, 900);
    EXPECT_EQ(height, 640);
    auto* view = WEBKIT_WEB_VIEW(find_descendant(GTK_WIDGET(window), WEBKIT_TYPE_WEB_VIEW));
    ASSERT_NE(view, nullptr);
    GdkRGBA background{};
    webkit_web_view_get_background_color(view, &background);
    EXPECT_EQ(rgba_text(background), "rgb(11,11,10)");

    ASSERT_TRUE(backend_->set_title("main", "Quorvex — demo").ok());
    EXPECT_STREQ(gtk_window_get_title(window), "Quorvex — demo");
    ASSERT_TRUE(backend_->set_background("main", shell::Rgba{0x20, 0x40, 0x60, 0xFF}).ok());
    webkit_web_view_get_background_color(view, &background);
    EXPECT_EQ(rgba_text(background), "rgb(32,64,96)");
    EXPECT_TRUE(backend_->is_focused("main").ok());

    // Asked for less than the minimum, the window stays at the minimum.
    poll = std::make_unique<Poll>([&] {
      if (!gtk_widget_get_mapped(GTK_WIDGET(window))) return false;
      int w = 0, h = 0;
      gtk_window_get_size(window, &w, &h);
      if (phase == 0) {
        if (w != 900 || h != 640) return false;
        gtk_window_resize(window, 100, 100);
        phase = 1;
        return false;
      }
      if (w == 900 && h == 640) return false;  // not applied yet
      EXPECT_EQ(w, 700);
      EXPECT_EQ(h, 500);
      backend_->request_exit(0);
      return true;
    });
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(phase, 1);
}

// Where a window is and the work area of its screen are known from any thread, as the window system
// last placed it: before a window is shown there is none.
TEST_F(GtkBackendTest, AWindowsPlaceIsKnownFromAnyThread) {
  pages_->add_html("/index.html", "<!doctype html><html><body></body></html>");
  record();
  EXPECT_FALSE(backend_->focused_window_place().has_value());
  std::optional<shell::WindowPlace> seen;
  std::unique_ptr<Poll> poll;
  int code = run_bounded(*backend_, [&] {
    ASSERT_TRUE(backend_->create_window(small_window("main"), "").ok());
    GtkWindow* window = window_for("main");
    ASSERT_NE(window, nullptr);
    gtk_window_move(window, 120, 60);
    poll = std::make_unique<Poll>([&] {
      std::optional<shell::WindowPlace> place;
      std::thread([&] { place = backend_->focused_window_place(); }).join();
      if (!place || place->frame.left != 120 || place->frame.width != 640) return false;
      seen = place;
      backend_->request_exit(0);
      return true;
    });
  });
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->frame.top, 60);
  EXPECT_EQ(seen->frame.height, 480);
  EXPECT_GT(seen->work_area.width, 640);
  EXPECT_GT(seen->work_area.height, 480);
}

// Where the machine has no GPU to composite on, the page is painted without
// compositing; otherwise WebKit's own policy stands. Either way the context
// keeps the smallest caches: its pages are the application's own.
TEST_F(GtkBackendTest, CompositingFollowsTheOptionAndCachesStaySmall) {
  pages_->add_html("/index.html", "<!doctype html><html><body></body></html>");
  WebKitSettings* fresh = webkit_settings_new();
  const WebKitHardwareAccelerationPolicy webkit_default = webkit_settings_get_hardware_acceleration_policy(fresh);
  g_object_unref(fresh);
  ASSERT_NE(webkit_default, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  for (const bool accelerated : {true, false}) {
    backend_.reset();
    GtkBackendOptions options;
    options.accelerated_compositing = accelerated;
    backend_ = make_gtk_backend(TestPages::lookup(pages_), options);
    record();
    int code = run_bounded(*backend_, [&] {
      ASSERT_TRUE(backend_->create_window(small_window("main"), "").ok());
      auto* view = WEBKIT_WEB_VIEW(find_descendant(GTK_WIDGET(window_for("main")), WEBKIT_TYPE_WEB_VIEW));
      ASSERT_NE(view, nullptr);
      EXPECT_EQ(webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(view)),
                accelerated ? webkit_default : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
      EXPECT_EQ(webkit_web_context_get_cache_model(webkit_web_view_get_context(view)),
                WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
      backend_->request_exit(0);
    });
    EXPECT_EQ(code, 0);
  }
}

// What the screen shows where the page is: the boot colour before the page
// paints anything of its own, and the new colour after set_background.
TEST_F(GtkBackendTest, BackgroundIsWhatTheWindowPaints) {
  pages_->add_html("/index.html", "<!doctype html><html><body></body></html>");
  record();
  auto centre_pixel = [](GtkWindow* window) -> std::string {
    GtkWidget* view = find_descendant(GTK_WIDGET(window), WEBKIT_TYPE_WEB_VIEW);
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    if (view == nullptr || surface == nullptr || !gtk_widget_get_mapped(GTK_WIDGET(window))) return "";
    GtkAllocation area{};
    gtk_widget_get_allocation(view, &area);
    GdkPixbuf* pixel = gdk_pixbuf_get_from_window(surface, area.x + area.width / 2, area.y + area.height / 2, 1, 1);
    if (pixel == nullptr) return "";
    const guchar* p = gdk_pixbuf_get_pixels(pixel);
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", p[0], p[1], p[2]);
    g_object_unref(pixel);
    return text;
  };
  std::string seen;
  bool recoloured = false;
  std::unique_ptr<Poll> poll;
  int code = run_bounded(*backend_, [&] {
    ASSERT_TRUE(backend_->create_window(small_window("main"), "").ok());
    GtkWindow* window = window_for("main");
    poll = std::make_unique<Poll>([&, window] {
      seen = centre_pixel(window);
      if (!recoloured) {
        if (seen != "0B0B0A") return false;
        recoloured = backend_->set_background("main", shell::Rgba{0x20, 0x40, 0x60, 0xFF}).ok();
        return false;
      }
      if (seen != "204060") return false;
      backend_->request_exit(0);
      return true;
    });
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(recoloured) << "last colour seen: " << seen;
  EXPECT_EQ(seen, "204060");
}

TEST_F(GtkBackendTest, UnknownLabelsAndDuplicatesAreErrors) {
  pages_->add_html("/index.html", "<!doctype html><html><body></body></html>");
  record();
  int code = run_bounded(*backend_, [this] {
    EXPECT_TRUE(backend_->create_window(small_window("main"), "").ok());
    auto again = backend_->create_window(small_window("main"), "");
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error(), "a window with label `main` already exists");
    EXPECT_FALSE(backend_->create_window(small_window(""), "").ok());
    EXPECT_FALSE(backend_->set_title("other", "x").ok());
    EXPECT_FALSE(backend_->set_background("other", shell::Rgba{}).ok());
    EXPECT_FALSE(backend_->is_focused("other").ok());
    EXPECT_FALSE(backend_->close_window("other").ok());
    backend_->eval_in_page("other", "1");  // ignored
    EXPECT_THAT(backend_->window_labels(), ElementsAre("main"));
    backend_->request_exit(3);
  });
  EXPECT_EQ(code, 3);
}

TEST_F(GtkBackendTest, ExitAskedBeforeTheLoopRunsEndsItAtOnce) {
  bool ready = false;
  backend_->request_exit(5);
  EXPECT_EQ(run_bounded(*backend_, [&] { ready = true; }), 5);
  EXPECT_FALSE(ready);
}

// Work from another thread runs on the main thread, in order; windows can be
// made from there; request_exit from there ends the loop with its code.
TEST_F(GtkBackendTest, OtherThreadsHandWorkToTheMainThread) {
  pages_->add_html("/index.html", std::string("<!doctype html><script>") + kPost + "('up')</script>");
  std::thread worker;
  std::vector<int> order;
  bool ran_on_main = true;
  std::atomic<bool> worker_saw_main{true};
  record([&](const std::string& label, const std::string&) {
    EXPECT_EQ(label, "side");
    EXPECT_TRUE(backend_->on_main_thread());
    worker = std::thread([&] {
      worker_saw_main = backend_->on_main_thread();
      for (int i = 0; i < 3; ++i) {
        backend_->run_on_main_thread([&, i] {
          ran_on_main = ran_on_main && backend_->on_main_thread();
          order.push_back(i);
        });
      }
      backend_->request_exit(7);
    });
  });
  int code = run_bounded(*backend_, [&] {
    std::thread([&] { EXPECT_TRUE(backend_->create_window(small_window("side"), "").ok()); }).join();
    EXPECT_TRUE(backend_->has_window("side"));
  });
  worker.join();
  EXPECT_EQ(code, 7);
  EXPECT_FALSE(worker_saw_main);
  EXPECT_TRUE(ran_on_main);
  EXPECT_THAT(order, ElementsAre(0, 1, 2));
}

// Events reach every window's page.
TEST_F(GtkBackendTest, DeliverEventReachesEveryWindow) {
  pages_->add_html("/index.html",
                   std::string("<!doctype html><script>"
                               "Object.defineProperty(window, '__QUORVEX_IPC__', {value: {event: (m) => ") +
                       kPost + "(JSON.stringify(m))}});" + kPost +
                       "('ready')</script>");
  int ready = 0;
  record([&](const std::string&, const std::string& text) {
    if (text == "ready" && ++ready == 2) {
      backend_->deliver_event(shell::EventMessage{"test://ping", "", Json{{"n", 1}}});
    }
    if (recorded_.messages.size() == 4) backend_->request_exit(0);
  });
  int code = run_bounded(*backend_, [this] {
    ASSERT_TRUE(backend_->create_window(small_window("one"), "").ok());
    ASSERT_TRUE(backend_->create_window(small_window("two"), "").ok());
  });
  EXPECT_EQ(code, 0);
  std::vector<std::string> delivered;
  for (const auto& [label, text] : recorded_.messages) {
    if (text == "ready") continue;
    EXPECT_EQ(text, R"({"event":"test://ping","payload":{"n":1},"target":null})");
    delivered.push_back(label);
  }
  EXPECT_THAT(delivered, ::testing::UnorderedElementsAre("one", "two"));
}

// Menus go to existing and later windows; choosing an item or pressing its
// accelerator reports the item's id; an empty menu list removes the bar.
TEST_F(GtkBackendTest, MenusReportItemIds) {
  pages_->add_html("/index.html", "<!doctype html><html><body></body></html>");
  record();
  auto item_labelled = [](GtkWidget* root, const std::string& text) -> GtkMenuItem* {
    std::function<GtkMenuItem*(GtkWidget*)> walk = [&](GtkWidget* widget) -> GtkMenuItem* {
      if (GTK_IS_MENU_ITEM(widget)) {
        const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(widget));
        if (label != nullptr && text == label) return GTK_MENU_ITEM(widget);
        if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(widget))) {
          if (GtkMenuItem* found = walk(submenu)) return found;
        }
      }
      if (!GTK_IS_CONTAINER(widget)) return nullptr;
      GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
      GtkMenuItem* found = nullptr;
      for (GList* it = children; it != nullptr && found == nullptr; it = it->next) found = walk(GTK_WIDGET(it->data));
      g_list_free(children);
      return found;
    };
    return walk(root);
  };

  int code = run_bounded(*backend_, [&] {
    ASSERT_TRUE(backend_->create_window(small_window("main"), "").ok());
    backend_->set_menu({shell::Menu{"File", {MenuItem{"new_chat", "New Chat", "<Control>n"}, MenuItem{}, MenuItem{"open_folder", "Open_Folder", ""}}},
                        Menu{"View", {MenuItem{"chat_text_zoom_in", "Zoom In", "<Control>plus"}}}});
    ASSERT_TRUE(backend_->create_window(small_window("later"), "").ok());
    for (const char* label : {"main", "later"}) {
      GtkWidget* window = GTK_WIDGET(window_for(label));
      ASSERT_NE(find_descendant(window, GTK_TYPE_MENU_BAR), nullptr) << label;
      GtkMenuItem* open = item_labelled(window, "Open_Folder");
      ASSERT_NE(open, nullptr) << label;
      gtk_menu_item_activate(open);
    }
    EXPECT_TRUE(gtk_accel_groups_activate(G_OBJECT(window_for("later")), GDK_KEY_n, GDK_CONTROL_MASK));
    EXPECT_TRUE(gtk_accel_groups_activate(G_OBJECT(window_for("main")), GDK_KEY_plus, GDK_CONTROL_MASK));

    backend_->set_menu({});
    EXPECT_EQ(find_descendant(GTK_WIDGET(window_for("main")), GTK_TYPE_MENU_BAR), nullptr);
    EXPECT_FALSE(gtk_accel_groups_activate(G_OBJECT(window_for("main")), GDK_KEY_n, GDK_CONTROL_MASK));
    backend_->request_exit(0);
  });
  EXPECT_EQ(code, 0);
  EXPECT_THAT(recorded_.menu_ids, ElementsAre("open_folder", "open_folder", "new_chat", "chat_text_zoom_in"));
}

// A page may not leave the app's origin: a link to an outside address is
// refused before any request goes out, and so is a new window.
TEST_F(GtkBackendTest, OutsideNavigationIsRefused) {
  quorvex::testing::LocalHttpServer server;
  server.route("*", "/", [](const quorvex::testing::RecordedRequest&, quorvex::testing::HttpResponseWriter& out) {
    out.respond(200, "<html><script>window.webkit.messageHandlers.quorvex.postMessage('outside')</script></html>",
                "text/html");
  });
  pages_->add_html("/index.html",
                   std::string("<!doctype html><script>"
                               "const opened = window.open('") +
                       server.url("/") +
                       "');"
                       "location.href = '" +
                       server.url("/") +
                       "';"
                       "setTimeout(() => " +
                       kPost + "('still here, opened=' + (opened !== null)), 500);</script>");
  record([this](const std::string&, const std::string&) { backend_->request_exit(0); });
  int code = run_bounded(*backend_, [this] { ASSERT_TRUE(backend_->create_window(small_window("main"), "").ok()); });
  EXPECT_EQ(code, 0);
  ASSERT_EQ(recorded_.messages.size(), 1u);
  EXPECT_EQ(recorded_.messages[0].second, "still here, opened=false");
  EXPECT_EQ(server.requests().size(), 0u);
}

// The page's content security policy holds in the window's page: a script file of the app's
// origin runs, an inline script the policy does not name is refused (and reported), a fetch to
// an origin connect-src leaves out is refused, and the page is still of the app's origin.
TEST_F(GtkBackendTest, ThePagesPolicyRefusesWhatItDoesNotAllow) {
  quorvex::testing::LocalHttpServer server;
  server.route("*", "/", [](const quorvex::testing::RecordedRequest&, quorvex::testing::HttpResponseWriter& out) {
    out.respond(200, "reached", "text/plain");
  });
  pages_->add_html_with_policy("/index.html",
                               "<!doctype html><html><head><meta charset=\"utf-8\"><title>t</title>"
                               "<script src=\"/assets/watch.js\"></script>"
                               "<script>window.__inlineRan = true;</script>"
                               "<script src=\"/assets/report.js\"></script>"
                               "</head><body></body></html>",
                               "default-src 'self'; script-src 'self'; connect-src 'self'");
  pages_->add_script("/assets/watch.js",
                     "window.__violations = [];\n"
                     "document.addEventListener('securitypolicyviolation',"
                     " (event) => window.__violations.push(event.effectiveDirective));\n");
  pages_->add_script("/assets/report.js",
                     "fetch('" + server.url("/") + "', {mode: 'no-cors'}).then(() => 'reached', () => 'refused').then((fetched) =>\n"
                     "  setTimeout(() => " + kPost + "(JSON.stringify({origin: location.origin, inline:"
                     " window.__inlineRan === true, fetched, violations: window.__violations})), 50));\n");
  record([this](const std::string&, const std::string&) { backend_->request_exit(0); });
  int code = run_bounded(*backend_, [this] { ASSERT_TRUE(backend_->create_window(small_window("main"), "").ok()); });
  EXPECT_EQ(code, 0);
  ASSERT_EQ(recorded_.messages.size(), 1u);
  EXPECT_EQ(recorded_.messages[0].second,
            R"({"origin":"quorvex-app://localhost","inline":false,"fetched":"refused",)"
            R"("violations":["script-src-elem","connect-src"]})");
  EXPECT_EQ(server.requests().size(), 0u);
}

// The pickers: cancelled they answer nullopt (asked on the main thread);
// accepted from another thread the folder picker answers the chosen folder.
TEST_F(GtkBackendTest, FolderPickerAnswersCancelAndChoice) {
  pages_->add_html("/index.html", "<!doctype html><html><body></body></html>");
  record();
  const std::filesystem::path folder = kUserFolders / "home" / "picked";
  std::filesystem::create_directories(folder);

  std::optional<std::filesystem::path> cancelled = std::filesystem::path("unset");
  std::optional<std::filesystem::path> chosen;
  std::thread worker;
  int response = GTK_RESPONSE_CANCEL;
  Poll answer([&] {
    answer_file_choosers(response);
    return false;
  });
  int code = run_bounded(*backend_, [&] {
    ASSERT_TRUE(backend_->create_window(small_window("main"), "").ok());
    cancelled = backend_->pick_folder(shell::DialogOptions{"Open Folder", std::nullopt, "main"});
    EXPECT_EQ(backend_->pick_file(DialogOptions{"Open File", folder, "main"}), std::nullopt);
    response = GTK_RESPONSE_ACCEPT;
    worker = std::thread([&] {
      chosen = backend_->pick_folder(DialogOptions{"Open Folder", folder, ""});
      backend_->request_exit(0);
    });
  });
  worker.join();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(cancelled, std::nullopt);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(std::filesystem::canonical(*chosen), std::filesystem::canonical(folder));
}

// Only the window's top-level page speaks for it through its transport: a message posted straight
// to the handler, from a frame inside the page (an HTML preview running scripts) or bypassing the
// transport in the page itself, reaches the shell as a remote document's, and the shell's answer
// goes back to the document that posted it.
TEST_F(GtkBackendTest, MessagesOnlyFromTheTopLevelPageThroughItsTransport) {
  const std::string forge =
      "window.webkit.messageHandlers.quorvex.postMessage(JSON.stringify({id: 1, cmd: 'vantor_desktop_platform', "
      "args: {}})).then(() => 'answered', (e) => String(e && e.message || e))";
  pages_->add_html("/index.html", "<!doctype html><html><body><script>"
                                  "window.addEventListener('message', (e) => " + std::string(kPost) +
                                      "('frame:' + e.data));" + forge + ".then((r) => " + kPost +
                                      "('page:' + r));</script><iframe src=\"/frame.html\"></iframe></body></html>");
  pages_->add_html("/frame.html", "<!doctype html><script>" + forge + ".then((r) => parent.postMessage(r, '*'));</script>");
  record([this](const std::string& label, const std::string&) {
    if (recorded_.messages.size() == 2) {
      ASSERT_TRUE(backend_->close_window(label).ok());
    }
  });
  int code = run_bounded(*backend_, [this] { ASSERT_TRUE(backend_->create_window(small_window("main"), "").ok()); });
  EXPECT_EQ(code, 0);
  using Message = std::pair<std::string, std::string>;
  EXPECT_THAT(recorded_.messages,
              ::testing::UnorderedElementsAre(Message("main", "page:refused"), Message("main", "frame:refused")));
  const Message forged("main", R"({"id":1,"cmd":"vantor_desktop_platform","args":{}})");
  EXPECT_THAT(recorded_.remote_messages, ElementsAre(forged, forged));
}

// Local files of the asset protocol come from the source the shell sets, answered from another
// thread; a refusal is an error response, so the page's image fails to load.
TEST_F(GtkBackendTest, LocalFilesComeFromTheSourceAndItsRefusalsFail) {
  // A 1 x 1 PNG.
  static const unsigned char kPixel[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
      0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff,
      0x89, 0x99, 0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  std::vector<std::pair<std::string, std::string>> asked;  // label, path
  std::mutex asked_mutex;
  backend_->set_local_file_source(
      [&](const std::string& label, const std::filesystem::path& path, shell::LocalFileReply reply) {
        {
          std::lock_guard<std::mutex> lock(asked_mutex);
          asked.emplace_back(label, path.string());
        }
        std::thread([path, reply] {
          if (path == "/srv/site/ok.png") {
            reply(shell::LocalFile{"image/png", std::string(reinterpret_cast<const char*>(kPixel), sizeof kPixel)});
          } else {
            reply(Err("The file is outside the window's folders."));
          }
        }).detach();
      });
  pages_->add_html("/index.html", std::string("<!doctype html><script>"
                                              "const load = (src) => new Promise((done) => { const i = new Image();"
                                              " i.onload = () => done('loaded'); i.onerror = () => done('failed');"
                                              " i.src = src; });"
                                              "Promise.all([load('quorvex-asset://localhost/srv/site/ok.png'),"
                                              " load('quorvex-asset://localhost/etc/no%20such.png')])"
                                              ".then((r) => ") + kPost + "(r.join(',')));</script>");
  record([this](const std::string& label, const std::string&) { ASSERT_TRUE(backend_->close_window(label).ok()); });
  int code = run_bounded(*backend_, [this] { ASSERT_TRUE(backend_->create_window(small_window("main"), "").ok()); });
  EXPECT_EQ(code, 0);
  EXPECT_THAT(recorded_.messages, ElementsAre(std::pair<std::string, std::string>("main", "loaded,failed")));
  std::lock_guard<std::mutex> lock(asked_mutex);
  EXPECT_THAT(asked, ::testing::UnorderedElementsAre(std::pair<std::string, std::string>("main", "/srv/site/ok.png"),
                                                   std::pair<std::string, std::string>("main", "/etc/no such.png")));
}

}  // namespace
}  // namespace quorvex::platform::gtk
