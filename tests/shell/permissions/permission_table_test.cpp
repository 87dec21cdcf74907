#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>

#include "shell/permissions/application_permissions.h"
#include "shell/permissions/permission_table.h"
#include "shell/permissions/window_pattern.h"

namespace quorvex::shell::permissions {
namespace {

const PermissionTable& table() {
  static const PermissionTable built = application_permission_table().value();
  return built;
}

std::string refusal(const std::string& command, const char* label, CallContext context = CallContext::Local) {
  return refusal_of(table(), command, {label, context}).value_or("<allowed>");
}

TEST(WindowPattern, StarsStandForAnyRunAndCaseCounts) {
  struct Case {
    const char* pattern;
    const char* label;
    bool matches;
  };
  const Case cases[] = {
      {"main", "main", true},          {"main", "Main", false},        {"main", "main2", false},
      {"workspace-*", "workspace-3", true}, {"workspace-*", "workspace-", true},
      {"workspace-*", "workspace", false},  {"workspace-*", "Workspace-3", false},
      {"*", "", true},                 {"a*b*c", "abc", true},         {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "acb", false},         {"ab*ba", "aba", false},        {"*-*", "x-y-z", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WindowPattern::parse(c.pattern).value().matches(c.label), c.matches) << c.pattern << " " << c.label;
  }
  EXPECT_FALSE(WindowPattern::parse("").ok());
}

TEST(ApplicationPermissions, TheManifestsHoldEveryCommandTwice) {
  auto manifests = application_manifests();
  EXPECT_EQ(manifests.size(), 14u);
  std::size_t permissions = 0;
  for (const auto& manifest : manifests) permissions += manifest.permissions.size();
  EXPECT_EQ(permissions, 374u);
}

TEST(ApplicationPermissions, TheCapabilityResolvesToItsGrantsOnly) {
  std::size_t entries = 0;
  for (const auto& [key, grants] : table().allowed) {
    entries += grants.size();
    for (const auto& grant : grants) EXPECT_EQ(grant, table().allowed.begin()->second.front()) << key;
  }
  EXPECT_EQ(table().allowed.size(), 118u);
  EXPECT_EQ(entries, 142u);
  EXPECT_TRUE(table().denied.empty());
  EXPECT_EQ(table().allowed.at("plugin:menu|new").size(), 2u);
  EXPECT_EQ(table().allowed.at("plugin:window|get_all_windows").size(), 2u);
  EXPECT_EQ(table().allowed.at("plugin:webview|get_all_webviews").size(), 2u);
  EXPECT_EQ(table().allowed.at("plugin:store|get").size(), 1u);
  const auto& grant = table().allowed.at("plugin:store|get").front();
  EXPECT_EQ(grant.context, CallContext::Local);
  ASSERT_EQ(grant.windows.size(), 3u);
  EXPECT_EQ(grant.windows[2].text(), "workspace-*");
  EXPECT_TRUE(grant.webviews.empty());
}

TEST(ApplicationPermissions, CallsAreCheckedByKeyWindowAndDocument) {
  const std::string allowed = "<allowed>";
  struct Case {
    const char* command;
    const char* label;
    CallContext context;
    bool proceeds;
  };
  const auto local = CallContext::Local;
  const auto remote = CallContext::Remote;
  const Case cases[] = {
      {"plugin:window|is_fullscreen", "main", local, true},
      {"plugin:window|is_fullscreen", "workspace-3", local, true},
      {"plugin:window|is_fullscreen", "workspace-", local, true},
      {"plugin:window|is_fullscreen", "runtime-trace", local, true},
      {"plugin:window|is_fullscreen", "Main", local, false},
      {"plugin:window|is_fullscreen", "settings", local, false},
      {"plugin:window|is_fullscreen", "main", remote, false},
      {"plugin:window|set_title", "main", local, false},
      {"plugin:window|close", "workspace-1", local, false},
      {"plugin:deep-link|register", "main", local, false},
      {"plugin:deep-link|get_current", "main", local, true},
      {"plugin:menu|new", "workspace-2", local, true},
      {"plugin:menu|new", "settings", local, false},
      {"plugin:store|load", "main", local, true},
      {"plugin:store|load", "main", remote, false},
      {"plugin:window|set_focus", "main", local, true},
      {"plugin:webview|create_webview", "main", local, false},
      {"plugin:nobody|thing", "main", local, false},
      {"plugin:store", "main", local, false},
      {"vantor_desktop_platform", "main", local, true},
      {"vantor_desktop_platform", "settings", local, true},
      {"gateway_status", "", local, true},
      {"vantor_desktop_platform", "main", remote, false},
  };
  for (const auto& c : cases) {
    const std::string expected =
        c.proceeds ? allowed : "Command " + std::string(c.command) + " not allowed by ACL";
    EXPECT_EQ(refusal(c.command, c.label, c.context), expected) << c.command << " from " << c.label;
  }
}

TEST(PermissionResolution, NamesThatLeadNowhereStopTheBuild) {
  auto manifests = application_manifests();
  manifests.push_back(command_manifest("looping", {"x"}, {"x"}, {"looping:default"}));
  struct Case {
    const char* permission;
    const char* error;
  };
  const Case cases[] = {
      {"nowhere:default", "no permission manifest holds nowhere:default"},
      {"store:allow-fly", "no permission manifest holds store:allow-fly"},
      {"looping:default", "the permission set looping:default contains itself"},
  };
  for (const auto& c : cases) {
    Capability capability = application_capability();
    capability.permissions = {c.permission};
    auto resolved = resolve_permissions(manifests, capability);
    ASSERT_FALSE(resolved.ok()) << c.permission;
    EXPECT_EQ(resolved.error(), c.error);
  }
  Capability unparsable = application_capability();
  unparsable.windows.push_back("");
  EXPECT_FALSE(resolve_permissions(manifests, unparsable).ok());
}

}  // namespace
}  // namespace quorvex::shell::permissions
