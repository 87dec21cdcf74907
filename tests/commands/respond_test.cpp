#include "commands/respond.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::commands {
namespace {

struct ZetaFirst {
  std::string zeta;
  bool alpha = false;
  std::optional<int> middle;
};

void to_json(OrderedJson& json, const ZetaFirst& record) {
  json = OrderedJson::object();
  json["zeta"] = record.zeta;
  json["alpha"] = record.alpha;
  json["middle"] = record.middle ? OrderedJson(*record.middle) : OrderedJson(nullptr);
}

class RespondTest : public ::testing::Test {
 protected:
  shell::Responder responder() {
    return shell::Responder([this](shell::Answer answer) { answers_.push_back(std::move(answer)); });
  }
  const shell::Answer& only_answer() {
    EXPECT_EQ(answers_.size(), 1u);
    return answers_.back();
  }
  std::vector<shell::Answer> answers_;
};

TEST_F(RespondTest, WritesSuccessValuesAsJsonText) {
  struct Case {
    std::function<void(shell::Responder&)> respond;
    const char* text;
  };
  const Case cases[] = {
      {[](auto& r) { respond_command_result(r, Result<bool>(true)); }, "true"},
      {[](auto& r) { respond_command_result(r, Result<bool>(false)); }, "false"},
      {[](auto& r) { respond_command_result(r, Result<std::string>("linux")); }, "\"linux\""},
      {[](auto& r) { respond_command_result(r, Result<std::string>("a \"q\"\n")); }, R"("a \"q\"\n")"},
      {[](auto& r) { respond_command_result(r, Status()); }, "null"},
      {[](auto& r) { respond_command_result(r, Result<Json>(Json(nullptr))); }, "null"},
      // Ad hoc objects: keys in byte order.
      {[](auto& r) { respond_command_result(r, Result<Json>(Json{{"rootPath", ""}, {"active", false}})); },
       R"({"active":false,"rootPath":""})"},
      // Records: fields in declaration order.
      {[](auto& r) { respond_command_result(r, Result<ZetaFirst>(ZetaFirst{"z", true, std::nullopt})); },
       R"({"zeta":"z","alpha":true,"middle":null})"},
      {[](auto& r) { respond_command_result(r, Result<std::vector<std::string>>(std::vector<std::string>{"a", "b"})); },
       R"(["a","b"])"},
      {[](auto& r) { respond_command_result(r, Result<std::optional<ZetaFirst>>(std::nullopt)); }, "null"},
  };
  for (const auto& c : cases) {
    answers_.clear();
    auto r = responder();
    c.respond(r);
    const auto& answer = only_answer();
    EXPECT_TRUE(answer.ok) << c.text;
    EXPECT_EQ(answer.json_text, c.text);
  }
}

TEST_F(RespondTest, FailuresAreJsonStringsOfTheMessage) {
  auto r = responder();
  respond_command_result(r, Result<bool>(Err("threadId is required.")));
  EXPECT_FALSE(only_answer().ok);
  EXPECT_EQ(only_answer().json_text, "\"threadId is required.\"");

  answers_.clear();
  auto r2 = responder();
  respond_command_result(r2, Status(Err("say \"no\"")));
  EXPECT_FALSE(only_answer().ok);
  EXPECT_EQ(Json::parse(only_answer().json_text), Json("say \"no\""));
}

TEST_F(RespondTest, AValueTheWriterRefusesFailsWithTheWritersMessage) {
  const std::string broken = "abc\xff";
  for (int variant = 0; variant < 3; ++variant) {
    answers_.clear();
    auto r = responder();
    if (variant == 0) respond_command_result(r, Result<std::string>(broken));
    if (variant == 1) respond_command_result(r, Result<Json>(Json{{"text", broken}}));
    if (variant == 2) respond_command_result(r, Result<ZetaFirst>(ZetaFirst{broken, false, 1}));
    const auto& answer = only_answer();
    EXPECT_FALSE(answer.ok) << variant;
    const Json message = Json::parse(answer.json_text);
    ASSERT_TRUE(message.is_string()) << answer.json_text;
    EXPECT_FALSE(message.get<std::string>().empty());
  }
}

TEST_F(RespondTest, AnswersThroughTheCall) {
  shell::InvokeCall call;
  call.command = "vantor_desktop_platform";
  call.responder = responder();
  respond_command_result(call, Result<std::string>("linux"));
  EXPECT_TRUE(call.responder.answered());
  EXPECT_EQ(only_answer().json_text, "\"linux\"");
}

}  // namespace
}  // namespace quorvex::commands
