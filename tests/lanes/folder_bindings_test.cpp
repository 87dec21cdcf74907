#include "lanes/folder_bindings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lanes/lane_arrangement.h"
#include "lanes/lane_data_home.h"
#include "lanes/lane_reads.h"

namespace quorvex::lanes {
namespace {

using lanes::BoundFolder;
using lanes::ChatBinding;
using lanes::ChatLaneState;

class FolderBindings : public ::testing::Test {
 protected:
  LaneDataHome home_;
  ChatLaneState lanes_{{}, home_.app_paths()};
};

TEST_F(FolderBindings, BindStoresTheCanonicalWritableMainAndPersists) {
  const std::string folder = home_.folder("work");
  auto bound = bind_chat_folder(lanes_, " t1 ", "  " + folder + "/. ");
  ASSERT_TRUE(bound.ok()) << bound.error();
  EXPECT_EQ(*bound, (ChatBinding{"t1", {folder, true}, {}}));
  EXPECT_EQ(home_.restored().bindings.at("t1"), *bound);

  // The same folder again: the stored binding, and no rewrite.
  home_.remove_bindings_file();
  EXPECT_EQ(bind_chat_folder(lanes_, "t1", folder).value(), *bound);
  EXPECT_FALSE(home_.bindings_file_exists());

  const std::string other = home_.folder("other");
  EXPECT_EQ(bind_chat_folder(lanes_, "t1", other + "/").error(),
            "Chat `t1` is already bound to `" + folder + "`; cannot rebind to `" + other + "`.");
}

TEST_F(FolderBindings, BindAcceptsAnotherSpellingOfTheBoundFolder) {
  const auto folder = home_.root() / "work";
  std::filesystem::create_directories(folder / "sub");
  ASSERT_TRUE(bind_chat_folder(lanes_, "t1", folder.string()).ok());
  auto again = bind_chat_folder(lanes_, "t1", (folder / "sub" / "..").string() + "/");
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(again->main.folder, folder.string());
}

TEST_F(FolderBindings, ChecksComeFirstAndInOrder) {
  const std::string folder = home_.folder("work");
  EXPECT_EQ(bind_chat_folder(lanes_, "  ", "").error(), "Chat id is required.");
  EXPECT_EQ(bind_chat_folder(lanes_, "t", " ").error(), "Chat folder binding requires a non-empty folder path.");
  EXPECT_EQ(bind_chat_folder(lanes_, "t", "/").error(),
            "Open a project folder \u2014 the filesystem root cannot be a Quorvex workspace.");
  EXPECT_EQ(attach_chat_folder(lanes_, "t", "/", false).error(),
            "Open a project folder \u2014 the filesystem root cannot be a Quorvex workspace.");
  EXPECT_EQ(attach_chat_folder(lanes_, "t", folder, true).error(),
            "Chat `t` has no main bind. Bind the chat before attaching folders.");
  EXPECT_EQ(detach_chat_folder(lanes_, "t", "/b").error(), "Chat `t` has no main bind.");
  EXPECT_FALSE(home_.bindings_file_exists());
}

TEST_F(FolderBindings, AttachAndDetach) {
  const std::string main = home_.folder("main");
  const std::string x = home_.folder("x");
  ASSERT_TRUE(bind_chat_folder(lanes_, "t", main).ok());
  // The main folder, however it is written, changes nothing.
  EXPECT_EQ(attach_chat_folder(lanes_, "t", main, false)->main, (BoundFolder{main, true}));
  EXPECT_EQ(attach_chat_folder(lanes_, "t", main + "/", false)->attached, std::vector<BoundFolder>{});
  ASSERT_TRUE(attach_chat_folder(lanes_, "t", x, false).ok());
  auto updated = attach_chat_folder(lanes_, "t", " " + x + "/ ", true);
  EXPECT_EQ(updated->attached, (std::vector<BoundFolder>{{x, true}}));
  EXPECT_EQ(home_.restored().bindings.at("t"), *updated);

  EXPECT_EQ(detach_chat_folder(lanes_, "t", main + "/").error(),
            "Cannot detach the main folder of chat `t`; it is immutable.");
  home_.remove_bindings_file();
  EXPECT_EQ(detach_chat_folder(lanes_, "t", "/not-attached")->attached.size(), 1u);
  EXPECT_TRUE(home_.bindings_file_exists()) << "detach rewrites even when nothing was removed";
  EXPECT_EQ(detach_chat_folder(lanes_, "t", x + "/")->attached, std::vector<BoundFolder>{});
}

TEST_F(FolderBindings, AFolderThatIsGoneCanStillBeDetached) {
  const std::string main = home_.folder("main");
  const std::string gone = home_.folder("gone");
  ASSERT_TRUE(bind_chat_folder(lanes_, "t", main).ok());
  ASSERT_TRUE(attach_chat_folder(lanes_, "t", gone, true).ok());
  std::filesystem::remove(gone);
  EXPECT_EQ(detach_chat_folder(lanes_, "t", gone)->attached, std::vector<BoundFolder>{});
}

TEST_F(FolderBindings, SystemFoldersAttachOnlyReadOnly) {
  ASSERT_TRUE(bind_chat_folder(lanes_, "t", home_.folder("main")).ok());
  EXPECT_EQ(attach_chat_folder(lanes_, "t", "/etc", true).error(),
            "A system folder cannot be a writable chat folder; attach it read-only instead.");
  EXPECT_EQ(attach_chat_folder(lanes_, "t", "/usr/include", false)->attached,
            (std::vector<BoundFolder>{{"/usr/include", false}}));
  // Making the read-only system folder writable is refused too.
  EXPECT_EQ(attach_chat_folder(lanes_, "t", "/usr/include", true).error(),
            "A system folder cannot be a writable chat folder; attach it read-only instead.");
  EXPECT_EQ(bind_chat_folder(lanes_, "u", "/etc").error(),
            "A system folder cannot be a writable chat folder; attach it read-only instead.");
  EXPECT_FALSE(binding_for_chat(lanes_, "u").has_value());
}

TEST_F(FolderBindings, UnbindThenBindElsewhere) {
  ASSERT_TRUE(bind_chat_folder(lanes_, "t", home_.folder("a")).ok());
  ASSERT_TRUE(unbind_chat_folder(lanes_, "t").ok());
  EXPECT_TRUE(unbind_chat_folder(lanes_, "never-bound").ok());
  EXPECT_TRUE(home_.restored().bindings.empty());
  EXPECT_EQ(bind_chat_folder(lanes_, "t", home_.folder("b"))->main.folder, home_.folder("b"));
}

TEST_F(FolderBindings, DeskBindingSetsTheDeskAndKeepsTheBindingOnError) {
  const std::string a = home_.folder("a");
  auto desk = bind_desk_chat_folder(lanes_, " main ", "t", a);
  ASSERT_TRUE(desk.ok()) << desk.error();
  EXPECT_EQ(desk->folder, a);
  EXPECT_EQ(desk_chat_for_window(lanes_, "main"), "t");

  EXPECT_EQ(bind_desk_chat_folder(lanes_, " ", "u", home_.folder("b")).error(), "Desk set requires a window label.");
  EXPECT_TRUE(binding_for_chat(lanes_, "u").has_value());
  EXPECT_EQ(bind_desk_chat_folder(lanes_, "main", "v", "/").error(),
            "Open a project folder \u2014 the filesystem root cannot be a Quorvex workspace.");
  EXPECT_EQ(desk_chat_for_window(lanes_, "main"), "t") << "a refused folder leaves the desk";
}

TEST_F(FolderBindings, PoisonedBindingsLock) {
  try {
    auto guard = lanes_.bindings.lock();
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(bind_chat_folder(lanes_, "t", home_.folder("a")).error(), "Chat lane bindings lock failed.");
  EXPECT_EQ(unbind_chat_folder(lanes_, "t").error(), "Chat lane bindings lock failed.");
  EXPECT_FALSE(binding_for_chat(lanes_, "t").has_value());
  EXPECT_FALSE(home_.bindings_file_exists());
}

TEST_F(FolderBindings, FallbackFolderOnlyForUnboundChats) {
  const std::string a = home_.folder("a"), b = home_.folder("b");
  EXPECT_EQ(resolve_chat_folder(lanes_, "t", std::string("  ")).value(), std::nullopt);
  EXPECT_FALSE(binding_for_chat(lanes_, "t").has_value());
  // A fallback folder is checked as any bound folder is.
  EXPECT_EQ(resolve_chat_folder(lanes_, "t", std::string("/")).error(),
            "Open a project folder \u2014 the filesystem root cannot be a Quorvex workspace.");
  EXPECT_FALSE(binding_for_chat(lanes_, "t").has_value());
  EXPECT_EQ(resolve_chat_folder(lanes_, "t", " " + a + " ").value(), a);
  EXPECT_EQ(resolve_chat_folder(lanes_, "t", b).value(), a);
  EXPECT_EQ(resolve_chat_folder(lanes_, " ", b).error(), "Chat id is required.");
}

TEST_F(FolderBindings, CheckingAFolderGivesTheBindingsErrorAndBindsNothing) {
  const std::string a = home_.folder("a"), b = home_.folder("b");
  struct Case {
    const char* name;
    std::string chat;
    std::optional<std::string> fallback;
  };
  const std::vector<Case> cases = {
      {"no fallback", "t", std::nullopt},
      {"a blank fallback", "t", std::string("  ")},
      {"the filesystem root", "t", std::string("/")},
      {"no chat id", " ", b},
      {"a folder that is not there", "t", a + "/missing"},
      {"a usable folder", "t", " " + a + " "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Status checked = check_chat_folder_resolves(lanes_, c.chat, c.fallback);
    EXPECT_FALSE(binding_for_chat(lanes_, c.chat).has_value());
    EXPECT_FALSE(home_.bindings_file_exists());
    ChatLaneState other{{}, home_.app_paths()};
    auto resolved = resolve_chat_folder(other, c.chat, c.fallback);
    EXPECT_EQ(checked.ok(), resolved.ok());
    if (!checked.ok() && !resolved.ok()) {
      EXPECT_EQ(checked.error(), resolved.error());
    }
  }
  // A bound chat resolves to its folder whatever the fallback; another bound folder is refused.
  ASSERT_TRUE(bind_chat_folder(lanes_, "t", a).ok());
  EXPECT_TRUE(check_chat_folder_resolves(lanes_, "t", std::string("/")).ok());
  EXPECT_EQ(check_chat_folder_bind(lanes_, "t", b).error(),
            "Chat `t` is already bound to `" + a + "`; cannot rebind to `" + b + "`.");
  EXPECT_TRUE(check_chat_folder_bind(lanes_, "t", a + "/.").ok());
}

}  // namespace
}  // namespace quorvex::lanes
