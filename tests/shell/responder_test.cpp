#include "shell/responder.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace quorvex::shell {
namespace {

class ResponderTest : public ::testing::Test {
 protected:
  Responder make() {
    return Responder([this](Answer answer) {
      ++calls;
      last = std::move(answer);
    });
  }
  int calls = 0;
  std::optional<Answer> last;
};

TEST_F(ResponderTest, SuccessCarriesTheJsonTextAsGiven) {
  Responder responder = make();
  EXPECT_TRUE(responder.valid());
  EXPECT_FALSE(responder.answered());
  responder.resolve_json_text(R"({"a":1})");
  EXPECT_TRUE(responder.answered());
  ASSERT_EQ(calls, 1);
  EXPECT_TRUE(last->ok);
  EXPECT_EQ(last->json_text, R"({"a":1})");
}

TEST_F(ResponderTest, FailuresCarryJsonValues) {
  Responder by_message = make();
  by_message.reject_message("Command x not found");
  EXPECT_FALSE(last->ok);
  EXPECT_EQ(last->json_text, R"("Command x not found")");

  Responder by_value = make();
  by_value.reject(Json{{"code", 7}});
  EXPECT_EQ(last->json_text, R"({"code":7})");
  EXPECT_EQ(calls, 2);
}

TEST_F(ResponderTest, AnUnwritableErrorValueIsReplacedByTheWritersMessage) {
  Responder responder = make();
  responder.reject(Json(std::string("bad \xFF byte")));
  ASSERT_EQ(calls, 1);
  EXPECT_FALSE(last->ok);
  Json error = Json::parse(last->json_text);
  ASSERT_TRUE(error.is_string());
  EXPECT_NE(error.get<std::string>().find("UTF-8"), std::string::npos) << error;
}

TEST_F(ResponderTest, CopiesShareTheOneAnswer) {
  Responder first = make();
  Responder copy = first;
  copy.resolve_json_text("null");
  EXPECT_TRUE(first.answered());
  EXPECT_DEATH(first.resolve_json_text("null"), "fatal: resolver consumed");
}

TEST_F(ResponderTest, AnswersFromAnotherThreadReachTheSink) {
  Responder responder = make();
  std::thread worker([responder]() mutable { responder.resolve_json_text("true"); });
  worker.join();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(responder.answered());
}

TEST_F(ResponderTest, MovedFromAndEmptyRespondersHaveNoChannel) {
  Responder responder = make();
  Responder taken = std::move(responder);
  EXPECT_FALSE(responder.valid());  // NOLINT(bugprone-use-after-move): checking the moved-from state
  EXPECT_TRUE(taken.valid());
  Responder empty;
  EXPECT_FALSE(empty.answered());
}

using ResponderDeathTest = ResponderTest;

TEST_F(ResponderDeathTest, ASecondAnswerIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Responder responder = make();
        responder.resolve_json_text("1");
        responder.reject_message("again");
      },
      "fatal: resolver consumed");
}

TEST_F(ResponderDeathTest, AnsweringAnEmptyResponderIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(Responder().resolve_json_text("1"), "fatal: resolver consumed");
}

}  // namespace
}  // namespace quorvex::shell
