#pragma once
// Shared pieces of the window backend tests: user folders kept out of the
// real HOME, test pages served from memory, a bound on every loop run, and
// lookups of the GTK widgets a backend made.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "shell/backend.h"

namespace quorvex::testing {}

// The shared helpers of quorvex::testing are reachable through this namespace too, so that
// `testing::` names them wherever this header is seen (a unity batch sees it in every later source).
namespace quorvex::platform::gtk::testing {
using namespace quorvex::testing;

// WebKit keeps local storage and caches under the XDG folders, and the file
// chooser records recent files there: point them all at a private folder
// before the first web context is made.
inline std::filesystem::path isolate_user_folders() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quorvex-gtk-test-XXXXXX").string();
  char* made = ::mkdtemp(pattern.data());
  if (made == nullptr) std::abort();
  const std::filesystem::path root(made);
  for (const char* name : {"home", "data", "cache", "config"}) std::filesystem::create_directories(root / name);
  ::setenv("HOME", (root / "home").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);             // no accessibility bus under Xvfb
  ::setenv("GSETTINGS_BACKEND", "memory", 1);  // the file chooser's settings stay in memory
  ::unsetenv("QUORVEX_DEVTOOLS");
  static const std::filesystem::path cleanup_root = root;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(cleanup_root, ignored);
  });
  return root;
}

inline const std::filesystem::path kUserFolders = isolate_user_folders();

// Pages served from memory; records every path asked for.
class TestPages {
 public:
  void add(std::string path, std::string body, std::string mime) {
    std::lock_guard<std::mutex> lock(mutex_);
    pages_[std::move(path)] = shell::PageAsset{std::move(mime), std::move(body)};
  }
  void add_html(std::string path, std::string body) { add(std::move(path), std::move(body), "text/html; charset=utf-8"); }
  // A page served with a content security policy, as the embedded pages are.
  void add_html_with_policy(std::string path, std::string body, std::string policy) {
    std::lock_guard<std::mutex> lock(mutex_);
    pages_[std::move(path)] = shell::PageAsset{"text/html; charset=utf-8", std::move(body), std::move(policy)};
  }
  void add_script(std::string path, std::string body) { add(std::move(path), std::move(body), "text/javascript"); }

  std::vector<std::string> requested() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requested_;
  }

  static shell::AssetLookup lookup(std::shared_ptr<TestPages> pages) {
    return [pages](const std::string& path) -> std::optional<shell::PageAsset> {
      std::lock_guard<std::mutex> lock(pages->mutex_);
      pages->requested_.push_back(path);
      auto it = pages->pages_.find(path);
      if (it == pages->pages_.end()) return std::nullopt;
      return it->second;
    };
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, shell::PageAsset> pages_;
  std::vector<std::string> requested_;
};

// Answers every open file chooser with `response`. Returns how many it answered.
inline int answer_file_choosers(int response) {
  int answered = 0;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* it = toplevels; it != nullptr; it = it->next) {
    if (GTK_IS_FILE_CHOOSER_DIALOG(it->data) && gtk_widget_get_visible(GTK_WIDGET(it->data))) {
      gtk_dialog_response(GTK_DIALOG(it->data), response);
      ++answered;
    }
  }
  g_list_free(toplevels);
  return answered;
}

// Ends a loop that is still running after `seconds`: a broken test fails,
// it never hangs. Open file choosers are cancelled first, since a modal
// dialog holds the loop.
class LoopBound {
 public:
  LoopBound(unsigned seconds, std::function<void()> end_loop) : state_(std::make_unique<State>()) {
    state_->end_loop = std::move(end_loop);
    state_->source = g_timeout_add_seconds(seconds, &LoopBound::expire, state_.get());
  }
  ~LoopBound() {
    if (state_->source != 0) g_source_remove(state_->source);
  }
  LoopBound(const LoopBound&) = delete;
  LoopBound& operator=(const LoopBound&) = delete;

  bool expired() const { return state_->expired; }

 private:
  struct State {
    std::function<void()> end_loop;
    guint source = 0;
    bool expired = false;
  };
  static gboolean expire(gpointer data) {
    auto* state = static_cast<State*>(data);
    state->source = 0;
    state->expired = true;
    answer_file_choosers(GTK_RESPONSE_CANCEL);
    state->end_loop();
    return G_SOURCE_REMOVE;
  }
  std::unique_ptr<State> state_;
};

inline constexpr unsigned kLoopBoundSeconds = 30;

// Runs the backend's loop under a LoopBound; a loop that had to be ended
// returns 124 and fails the test.
inline int run_bounded(shell::Backend& backend, std::function<void()> on_ready) {
  LoopBound bound(kLoopBoundSeconds, [&backend] { backend.request_exit(124); });
  const int code = backend.run(std::move(on_ready));
  EXPECT_FALSE(bound.expired()) << "the window loop was still running after " << kLoopBoundSeconds << " s";
  return code;
}

// The GtkWindow the backend made for a label (its role is the label).
inline GtkWindow* window_for(const std::string& label) {
  GtkWindow* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* it = toplevels; it != nullptr; it = it->next) {
    GtkWindow* window = GTK_WINDOW(it->data);
    const char* role = gtk_window_get_role(window);
    if (role != nullptr && label == role && !GTK_IS_FILE_CHOOSER_DIALOG(window)) found = window;
  }
  g_list_free(toplevels);
  return found;
}

// The first descendant widget of a type, depth first.
inline GtkWidget* find_descendant(GtkWidget* root, GType type) {
  if (root == nullptr) return nullptr;
  if (G_TYPE_CHECK_INSTANCE_TYPE(root, type)) return root;
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(root));
  for (GList* it = children; it != nullptr && found == nullptr; it = it->next) {
    found = find_descendant(GTK_WIDGET(it->data), type);
  }
  g_list_free(children);
  return found;
}

// Calls `check` on the main loop every few milliseconds until it returns
// true or the Poll goes away.
class Poll {
 public:
  explicit Poll(std::function<bool()> check) : state_(std::make_unique<State>()) {
    state_->check = std::move(check);
    state_->source = g_timeout_add(10, &Poll::tick, state_.get());
  }
  ~Poll() {
    if (state_->source != 0) g_source_remove(state_->source);
  }
  Poll(const Poll&) = delete;
  Poll& operator=(const Poll&) = delete;

 private:
  struct State {
    std::function<bool()> check;
    guint source = 0;
  };
  static gboolean tick(gpointer data) {
    auto* state = static_cast<State*>(data);
    if (!state->check()) return G_SOURCE_CONTINUE;
    state->source = 0;
    return G_SOURCE_REMOVE;
  }
  std::unique_ptr<State> state_;
};

}  // namespace quorvex::platform::gtk::testing
