#include "records/stored/peer_release.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex::records::stored {
namespace {

template <class R>
std::string release_error_of(const Result<R>& result) {
  return result.ok() ? "<ok>" : result.error();
}

Json completion(Json status = "done") { return Json{{"status", status}, {"summary", "ok"}, {"rounds", 3}}; }

Json body(Json completion_value) { return Json{{"jobId", "j"}, {"completion", std::move(completion_value)}}; }

Json with_release_member(Json base, const char* key, Json value) {
  base[key] = std::move(value);
  return base;
}

TEST(PeerReleaseRequest, ReadsBodyWithoutOptionalFields) {
  auto request = read_peer_release_request(with_release_member(body(with_release_member(completion(), "extra", 1)), "more", "x"));
  ASSERT_TRUE(request.ok()) << request.error();
  EXPECT_EQ(request->job_id, "j");
  EXPECT_EQ(request->completion.status, PeerCompletionStatus::kDone);
  EXPECT_EQ(request->completion.summary, "ok");
  EXPECT_EQ(request->completion.rounds, 3u);
  EXPECT_FALSE(request->completion.blocker);
  EXPECT_FALSE(request->completion.thread_id);
  EXPECT_EQ(read_peer_release_request(Json{{"jobId", "   "}, {"completion", completion()}})->job_id, "   ");
}

TEST(PeerReleaseRequest, StatusWords) {
  struct Case {
    Json status;
    PeerCompletionStatus expected;
  } words[] = {{"done", PeerCompletionStatus::kDone},
               {"blocked", PeerCompletionStatus::kBlocked},
               {"failed", PeerCompletionStatus::kFailed},
               {"cancelled", PeerCompletionStatus::kCancelled},
               {Json{{"failed", nullptr}}, PeerCompletionStatus::kFailed}};
  for (const auto& w : words) {
    auto status = read_peer_completion_status(w.status);
    ASSERT_TRUE(status.ok()) << w.status.dump();
    EXPECT_EQ(*status, w.expected);
  }
}

TEST(PeerReleaseRequest, ErrorTexts) {
  const std::string four = "expected one of `done`, `blocked`, `failed`, `cancelled`";
  struct Case {
    Json value;
    std::string error;
  } cases[] = {
      {body(completion("Done")), "unknown variant `Done`, " + four},
      {body(completion("canceled")), "unknown variant `canceled`, " + four},
      {body(completion("finished")), "unknown variant `finished`, " + four},
      {body(with_release_member(completion(), "rounds", -1)), "invalid value: integer `-1`, expected u32"},
      {body(with_release_member(completion(), "rounds", 4294967296ULL)), "invalid value: integer `4294967296`, expected u32"},
      {body(with_release_member(completion(), "rounds", 2.5)), "invalid type: floating point `2.5`, expected u32"},
      {body(with_release_member(completion(), "rounds", 2.0)), "invalid type: floating point `2.0`, expected u32"},
      {body(with_release_member(completion(), "rounds", 0)), "<ok>"},
      {body(with_release_member(completion(), "rounds", 4294967295ULL)), "<ok>"},
      {body(Json{{"status", "done"}}), "missing field `summary`"},
      {body(Json{{"summary", "s"}}), "missing field `status`"},
      {body(Json{{"status", "done"}, {"summary", "s"}}), "missing field `rounds`"},
      {body(nullptr), "invalid type: null, expected struct PeerJobCompletion"},
      {body("done"), "invalid type: string \"done\", expected struct PeerJobCompletion"},
      {Json{{"completion", completion()}}, "missing field `jobId`"},
      {Json{{"jobId", "j"}}, "missing field `completion`"},
      {body(Json::array({"done", "ok", nullptr, nullptr, 3})), "<ok>"},
      {body(Json::array({"done", "ok", 3})), "invalid type: integer `3`, expected a string"},
      {body(Json::array({"done", "ok", nullptr, nullptr})),
       "invalid length 4, expected struct PeerJobCompletion with 5 elements"},
      {Json::array({"j"}), "invalid length 1, expected struct PeerReleaseRequest with 2 elements"},
  };
  for (const auto& c : cases) EXPECT_EQ(release_error_of(read_peer_release_request(c.value)), c.error) << c.value.dump();
}

TEST(PeerReleaseRequest, CompletionIsWrittenBackInFieldOrder) {
  PeerJobCompletion done{PeerCompletionStatus::kBlocked, "s", std::nullopt, "t", 2};
  auto text = write_peer_job_completion(done);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, R"({"status":"blocked","summary":"s","blocker":null,"threadId":"t","rounds":2})");
}

}  // namespace
}  // namespace quorvex::records::stored
