#include "records/replies/gate_verdict.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex::records::turn_gate {
namespace {

TEST(GateVerdict, WordMapping) {
  struct Case {
    std::string word;
    GateVerdict verdict;
  } cases[] = {
      {"redo", GateVerdict::kRedo},
      {"REDO", GateVerdict::kRedo},
      {" Redo-before-handback ", GateVerdict::kRedo},
      {"redo before handback to user", GateVerdict::kRedo},
      {"polish_only", GateVerdict::kPolishOnly},
      {"Polish-Only", GateVerdict::kPolishOnly},
      {"polishonly", GateVerdict::kPolishOnly},
      {"next pass", GateVerdict::kPolishOnly},
      {"NextPass", GateVerdict::kPolishOnly},
      {"acceptable", GateVerdict::kAcceptable},
      {"great", GateVerdict::kAcceptable},
      {"redo!", GateVerdict::kAcceptable},
  };
  for (const auto& c : cases) {
    auto verdict = gate_verdict_from_word(c.word);
    ASSERT_TRUE(verdict.ok()) << c.word;
    EXPECT_EQ(*verdict, c.verdict) << c.word;
  }
}

TEST(GateVerdict, BlankWordIsNoVerdict) {
  for (const std::string word : {"", "   ", "\t\n", "\xE2\x80\x83"}) {  // the last is an em space
    auto verdict = gate_verdict_from_word(word);
    ASSERT_FALSE(verdict.ok()) << word;
    EXPECT_EQ(verdict.error(), kGateVerdictMissing);
  }
}

TEST(GateVerdict, ReplyWithoutReadableVerdictFails) {
  struct Case {
    std::string candidate;
    std::string error;
  } cases[] = {
      {"{}", "quality gate reply has no verdict"},
      {"[]", "quality gate reply has no verdict"},
      {R"({"transition": "Checking.", "next_pass": "more"})", "quality gate reply has no verdict"},
      {R"({"verdict": "  "})", "quality gate reply has no verdict"},
      {R"({"verdict": null})", "invalid type: null, expected a string"},
      {"I could not decide.", "expected value at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& c : cases) {
    auto gate = read_quality_gate_verdict_reply(c.candidate);
    ASSERT_FALSE(gate.ok()) << c.candidate;
    EXPECT_EQ(gate.error(), c.error) << c.candidate;
  }
}

TEST(GateVerdict, ReplyWithVerdict) {
  auto gate = read_quality_gate_verdict_reply(
      "```json\n{\"transition\": \"t\", \"verdict\": \"Polish-only\", \"next_pass\": \"p\"}\n```");
  ASSERT_TRUE(gate.ok()) << gate.error();
  EXPECT_EQ(gate->verdict, GateVerdict::kPolishOnly);
  EXPECT_EQ(gate->reply.verdict, "Polish-only");
  EXPECT_EQ(gate->reply.next_pass, "p");

  auto accepted = gate_reply_with_verdict(QualityGateVerdict{"t", "acceptable", "", ""});
  ASSERT_TRUE(accepted.ok());
  EXPECT_EQ(accepted->verdict, GateVerdict::kAcceptable);
  EXPECT_FALSE(gate_reply_with_verdict(QualityGateVerdict{"t", "", "", ""}).ok());
}

}  // namespace
}  // namespace quorvex::records::turn_gate
