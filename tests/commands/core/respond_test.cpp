#include "commands/core/respond.h"

#include <gtest/gtest.h>

#include <functional>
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

TEST_F(RespondTest, AHeldOutcomeAndAHandedOverOneAnswerAlike) {
  const Result<Json> object(Json{{"b", 1.5}, {"a", Json::array({nullptr, "x"})}});
  const Result<ZetaFirst> record(ZetaFirst{"z", false, 4});
  const Result<std::optional<Json>> nothing(std::nullopt);
  const Result<JsonText> written(JsonText{R"({"kept":"as written"})"});
  auto answer_of = [this](const std::function<void(shell::Responder&)>& respond) {
    answers_.clear();
    auto r = responder();
    respond(r);
    return only_answer().json_text;
  };
  EXPECT_EQ(answer_of([&](auto& r) { respond_command_result(r, object); }), R"({"a":[null,"x"],"b":1.5})");
  EXPECT_EQ(answer_of([&](auto& r) { respond_command_result(r, Result<Json>(*object)); }),
            R"({"a":[null,"x"],"b":1.5})");
  EXPECT_EQ(answer_of([&](auto& r) { respond_command_result(r, record); }), R"({"zeta":"z","alpha":false,"middle":4})");
  EXPECT_EQ(answer_of([&](auto& r) { respond_command_result(r, Result<ZetaFirst>(*record)); }),
            R"({"zeta":"z","alpha":false,"middle":4})");
  EXPECT_EQ(answer_of([&](auto& r) { respond_command_result(r, nothing); }), "null");
  EXPECT_EQ(answer_of([&](auto& r) { respond_command_result(r, written); }), R"({"kept":"as written"})");
  EXPECT_EQ(answer_of([&](auto& r) { respond_command_result(r, Result<JsonText>(*written)); }),
            R"({"kept":"as written"})");
  answers_.clear();
  auto r = responder();
  respond_command_result(r, Result<JsonText>(Err("no store")));
  EXPECT_FALSE(only_answer().ok);
  EXPECT_EQ(only_answer().json_text, R"("no store")");
}

TEST_F(RespondTest, WrittenTextReachesTheResponderWithoutACopy) {
  // A large answer written on the pool travels as the same buffer, never copied on the way.
  std::string text = "[" + std::string(1 << 20, '1') + "]";
  const char* buffer = text.data();
  const char* answered = nullptr;
  shell::Responder r([&](shell::Answer answer) { answered = answer.json_text.data(); });
  respond_command_result(r, Result<JsonText>(JsonText{std::move(text)}));
  EXPECT_EQ(answered, buffer);
}

}  // namespace
}  // namespace quorvex::commands
