#include "records/stored/roduzazed_requests.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex::records::stored {
namespace {

template <class R>
std::string request_error_of(const Result<R>& result) {
  return result.ok() ? "<ok>" : result.error();
}

Json start_minimal() {
  return Json{{"projectFolder", "C:/p"}, {"outcomeIntent", "ship"}, {"apiKey", ""}, {"model", "m"}};
}

Json with_member(Json base, const char* key, Json value) {
  base[key] = std::move(value);
  return base;
}

Json without(Json base, const char* key) {
  base.erase(key);
  return base;
}

TEST(StartRoduzazedRequest, MinimalObjectTakesDefaults) {
  auto request = read_start_roduzazed_request(start_minimal());
  ASSERT_TRUE(request.ok()) << request.error();
  EXPECT_EQ(request->project_folder, "C:/p");
  EXPECT_EQ(request->api_key, "");
  EXPECT_EQ(request->notes_for_coding_agent_supervisor, "");
  EXPECT_EQ(request->system, "");
  EXPECT_TRUE(request->skills.empty());
  EXPECT_TRUE(request->files.empty());
  EXPECT_TRUE(request->attached.empty());
  EXPECT_FALSE(request->provider);
  EXPECT_FALSE(request->endpoint);
  EXPECT_FALSE(request->open_router_api_key);
  EXPECT_FALSE(request->byok_key);
}

TEST(StartRoduzazedRequest, EndpointAliasesFillOneField) {
  auto from_alias = read_start_roduzazed_request(with_member(start_minimal(), "base_url", "http://h"));
  ASSERT_TRUE(from_alias.ok());
  EXPECT_EQ(from_alias->endpoint, "http://h");
  EXPECT_EQ(read_start_roduzazed_request(with_member(start_minimal(), "baseUrl", "http://h"))->endpoint, "http://h");
}

TEST(StartRoduzazedRequest, ErrorTexts) {
  struct Case {
    Json value;
    const char* error;
  } cases[] = {
      {without(start_minimal(), "apiKey"), "missing field `apiKey`"},
      {with_member(without(start_minimal(), "apiKey"), "endpoint", "http://h"), "missing field `apiKey`"},
      {without(without(start_minimal(), "projectFolder"), "model"), "missing field `projectFolder`"},
      {without(without(start_minimal(), "outcomeIntent"), "model"), "missing field `outcomeIntent`"},
      {with_member(with_member(start_minimal(), "baseUrl", "a"), "endpoint", "b"), "duplicate field `endpoint`"},
      {with_member(with_member(start_minimal(), "base_url", "a"), "endpoint", "b"), "duplicate field `endpoint`"},
      {with_member(start_minimal(), "provider", nullptr), "<ok>"},
      {with_member(start_minimal(), "system", nullptr), "invalid type: null, expected a string"},
      {with_member(start_minimal(), "skills", nullptr), "invalid type: null, expected a sequence"},
      {with_member(start_minimal(), "skills", "one"), "invalid type: string \"one\", expected a sequence"},
      {with_member(start_minimal(), "files", Json::array({1})), "invalid type: integer `1`, expected a string"},
      {with_member(without(start_minimal(), "projectFolder"), "project_folder", "p"), "missing field `projectFolder`"},
      {with_member(without(start_minimal(), "projectFolder"), "ProjectFolder", "p"), "missing field `projectFolder`"},
      {with_member(start_minimal(), "attached", Json::object()), "invalid type: map, expected a sequence"},
      {with_member(start_minimal(), "attached", Json::array({Json{{"isWritable", true}}})), "missing field `folder`"},
      {with_member(start_minimal(), "attached", Json::array({Json::object()})), "missing field `folder`"},
      {"request", "invalid type: string \"request\", expected struct StartRoduzazedRequest"},
      {Json::array(), "invalid length 0, expected struct StartRoduzazedRequest with 13 elements"},
      {Json::array({"f"}), "invalid length 1, expected struct StartRoduzazedRequest with 13 elements"},
      {Json::array({"f", "i"}), "invalid length 6, expected struct StartRoduzazedRequest with 13 elements"},
      {Json::array({"f", "i", "n", Json::array(), "s", Json::array()}),
       "invalid length 6, expected struct StartRoduzazedRequest with 13 elements"},
      {Json::array({"f", "i", "n", Json::array(), "s", Json::array(), "k"}),
       "invalid length 7, expected struct StartRoduzazedRequest with 13 elements"},
      {Json::array({"f", "i", "n", Json::array(), "s", Json::array(), "k", "m", nullptr, nullptr, nullptr, nullptr,
                    Json::array(), "extra"}),
       "invalid length 14, expected fewer elements in array"},
  };
  for (const auto& c : cases) EXPECT_EQ(request_error_of(read_start_roduzazed_request(c.value)), c.error) << c.value.dump();
}

TEST(StartRoduzazedRequest, ArrayFormOfEightElements) {
  auto request = read_start_roduzazed_request(
      Json::array({"f", "i", "n", Json::array({"s1"}), "sys", Json::array({"a.txt"}), "k", "m"}));
  ASSERT_TRUE(request.ok()) << request.error();
  EXPECT_EQ(request->skills, std::vector<std::string>{"s1"});
  EXPECT_EQ(request->model, "m");
  EXPECT_FALSE(request->endpoint);
  EXPECT_TRUE(request->attached.empty());
}

TEST(AttachedLaneFolder, ObjectAndArrayForms) {
  auto list = read_attached_lane_folder_list(Json::array({Json{{"folder", "D:/lib"}}, Json::array({"E:/x", true})}));
  ASSERT_TRUE(list.ok()) << list.error();
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].folder, "D:/lib");
  EXPECT_FALSE((*list)[0].is_writable);
  EXPECT_TRUE((*list)[1].is_writable);

  EXPECT_EQ(request_error_of(read_attached_lane_folder(Json::array())),
            "invalid length 0, expected struct AttachedLaneFolder with 2 elements");
  EXPECT_EQ(request_error_of(read_attached_lane_folder(Json::array({"a", true, 1}))),
            "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(request_error_of(read_attached_lane_folder("a")), "invalid type: string \"a\", expected struct AttachedLaneFolder");
  EXPECT_FALSE(read_attached_lane_folder(Json::array({"a"}))->is_writable);
}

Json resume_minimal() { return Json{{"jobId", "j"}, {"projectFolder", "p"}, {"apiKey", "k"}, {"model", "m"}}; }

TEST(ResumeRoduzazedJobRequest, Reads) {
  auto request = read_resume_roduzazed_job_request(with_member(resume_minimal(), "threadId", "   "));
  ASSERT_TRUE(request.ok());
  EXPECT_EQ(request->thread_id, "   ");
  EXPECT_FALSE(request->provider);
  EXPECT_FALSE(request->byok_key);
  EXPECT_FALSE(read_resume_roduzazed_job_request(with_member(resume_minimal(), "thread_id", "t"))->thread_id);
  EXPECT_FALSE(read_resume_roduzazed_job_request(with_member(resume_minimal(), "threadId", nullptr))->thread_id);
  EXPECT_EQ(read_resume_roduzazed_job_request(with_member(resume_minimal(), "base_url", "u"))->endpoint, "u");
  auto array = read_resume_roduzazed_job_request(Json::array({"j", "p", "k", "m"}));
  ASSERT_TRUE(array.ok());
  EXPECT_FALSE(array->endpoint);
  EXPECT_FALSE(array->thread_id);
}

TEST(ResumeRoduzazedJobRequest, ErrorTexts) {
  struct Case {
    Json value;
    const char* error;
  } cases[] = {
      {without(resume_minimal(), "model"), "missing field `model`"},
      {without(without(resume_minimal(), "jobId"), "model"), "missing field `jobId`"},
      {with_member(without(resume_minimal(), "jobId"), "job_id", "j"), "missing field `jobId`"},
      {with_member(with_member(resume_minimal(), "endpoint", "a"), "baseUrl", "b"), "duplicate field `endpoint`"},
      {with_member(resume_minimal(), "threadId", 5), "invalid type: integer `5`, expected a string"},
      {with_member(resume_minimal(), "openRouterApiKey", 5), "<ok>"},
      {Json::array({"j", "p", "k"}), "invalid length 3, expected struct ResumeRoduzazedJobRequest with 8 elements"},
      {Json::array({"j", "p", "k", "m", nullptr, nullptr, nullptr, nullptr, nullptr}),
       "invalid length 9, expected fewer elements in array"},
      {nullptr, "invalid type: null, expected struct ResumeRoduzazedJobRequest"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(request_error_of(read_resume_roduzazed_job_request(c.value)), c.error) << c.value.dump();
  }
}

TEST(RoduzazedJobRequests, EmptyObjectNamesFirstField) {
  const Json empty = Json::object();
  EXPECT_EQ(request_error_of(read_pause_roduzazed_job_request(empty)), "missing field `jobId`");
  EXPECT_EQ(request_error_of(read_cancel_roduzazed_job_request(empty)), "missing field `jobId`");
  EXPECT_EQ(request_error_of(read_roduzazed_job_wakes_request(empty)), "missing field `jobId`");
  EXPECT_EQ(request_error_of(read_roduzazed_seal_exists_request(empty)), "missing field `jobId`");
  EXPECT_EQ(request_error_of(read_roduzazed_coding_ready_request(empty)), "missing field `ready`");
  EXPECT_EQ(request_error_of(read_roduzazed_coding_reply_request(empty)), "missing field `requestId`");
  EXPECT_EQ(request_error_of(read_pause_roduzazed_job_request(Json{{"job_id", "j1"}})), "missing field `jobId`");
}

TEST(RoduzazedJobRequests, ValuesAndArrayForms) {
  EXPECT_EQ(read_cancel_roduzazed_job_request(Json{{"jobId", "j1"}, {"extra", Json::object()}})->job_id, "j1");
  EXPECT_EQ(read_roduzazed_job_wakes_request(Json{{"jobId", ""}})->job_id, "");
  EXPECT_EQ(request_error_of(read_pause_roduzazed_job_request(Json{{"jobId", 7}})),
            "invalid type: integer `7`, expected a string");
  EXPECT_EQ(request_error_of(read_roduzazed_coding_ready_request(Json{{"ready", "true"}, {"workspaceRoot", "w"}})),
            "invalid type: string \"true\", expected a boolean");
  EXPECT_FALSE(read_roduzazed_coding_ready_request(Json{{"ready", false}, {"workspaceRoot", ""}})->ready);

  auto reply = read_roduzazed_coding_reply_request(Json{{"requestId", "r1"}, {"payload", nullptr}});
  ASSERT_TRUE(reply.ok());
  EXPECT_TRUE(reply->payload.is_null());
  EXPECT_EQ(request_error_of(read_roduzazed_coding_reply_request(Json{{"requestId", "r1"}})), "missing field `payload`");

  EXPECT_EQ(read_pause_roduzazed_job_request(Json::array({"j"}))->job_id, "j");
  EXPECT_EQ(read_roduzazed_job_wakes_request(Json::array({"j"}))->job_id, "j");
  EXPECT_EQ(request_error_of(read_pause_roduzazed_job_request(Json::array())),
            "invalid length 0, expected struct PauseRoduzazedJobRequest with 1 element");
  EXPECT_EQ(request_error_of(read_cancel_roduzazed_job_request(Json::array({"a", "b"}))),
            "invalid length 2, expected fewer elements in array");
  EXPECT_EQ(request_error_of(read_roduzazed_seal_exists_request(Json::array({"j"}))),
            "invalid length 1, expected struct RoduzazedSealExistsRequest with 2 elements");
  EXPECT_EQ(request_error_of(read_roduzazed_coding_ready_request(Json::array({true}))),
            "invalid length 1, expected struct RoduzazedCodingReadyRequest with 2 elements");
  EXPECT_EQ(request_error_of(read_roduzazed_coding_reply_request(Json::array({"r"}))),
            "invalid length 1, expected struct RoduzazedCodingReplyRequest with 2 elements");
  EXPECT_EQ(request_error_of(read_roduzazed_job_wakes_request(5)),
            "invalid type: integer `5`, expected struct RoduzazedJobWakesRequest");
}

}  // namespace
}  // namespace quorvex::records::stored
