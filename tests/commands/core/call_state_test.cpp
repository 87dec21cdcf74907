// Taking the calling window and managed state from a command call, and the one rejection text
// each failure answers.

#include "commands/core/call_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/headless/headless_backend.h"
#include "registry/app_registry.h"
#include "shell/app.h"

namespace quorvex::commands {
namespace {

class CallState : public ::testing::Test {
 protected:
  void TearDown() override { app_.runtime().shutdown(); }

  shell::InvokeCall call_from(const std::string& label) {
    shell::InvokeCall call;
    call.command = "vantor_example";
    call.window_label = label;
    call.app = &app_;
    call.responder = shell::Responder([this](shell::Answer answer) { answer_ = std::move(answer); });
    return call;
  }

  shell::App app_{platform::make_headless_backend(), shell::AppIdentity{"Quorvex", "dev.quorvex.test", "0.0.0"}};
  std::optional<shell::Answer> answer_;
};

TEST_F(CallState, StateIsTakenOnceRegisteredAndNamedWhenNot) {
  shell::InvokeCall call = call_from("main");
  auto missing = take_state<registry::AppRegistry>(call, "registry");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(),
            "state not managed for key `registry` (type quorvex::registry::AppRegistry) of command "
            "`vantor_example`; register it before the command runs");
  EXPECT_TRUE(reject_on_error(call, missing));
  ASSERT_TRUE(answer_.has_value());
  EXPECT_FALSE(answer_->ok);
  EXPECT_EQ(Json::parse(answer_->json_text), missing.error());

  auto registry = std::make_shared<registry::AppRegistry>();
  app_.state().manage(registry);
  auto taken = take_state<registry::AppRegistry>(call, "registry");
  ASSERT_TRUE(taken.ok());
  EXPECT_EQ(taken->get(), registry.get());
  answer_.reset();
  EXPECT_FALSE(reject_on_error(call, taken));
  EXPECT_FALSE(answer_.has_value());
}

TEST_F(CallState, OnlyAnOpenWindowIsACallingWindow) {
  const std::string refused = "command vantor_example must be called from an application window with a web view";
  EXPECT_EQ(take_calling_window(call_from("main")).error(), refused);
  EXPECT_EQ(take_calling_window(call_from("")).error(), refused);
  shell::WindowConfig window;
  window.label = "main";
  ASSERT_TRUE(app_.create_window(window).ok());
  EXPECT_TRUE(take_calling_window(call_from("main")).ok());
  EXPECT_EQ(take_calling_window(call_from("other")).error(), refused);
}

}  // namespace
}  // namespace quorvex::commands
