#include "brain/thread_job_ids.h"

#include <gtest/gtest.h>

#include "testing/brain_store_fixture.h"

namespace quorvex::brain {
namespace {

using BrainThreadJobIds = quorvex::testing::BrainStoreTest;

TEST_F(BrainThreadJobIds, FromMetadata) {
  struct Case {
    std::optional<std::string> metadata;
    std::optional<std::string> expected;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {R"({"roduzazedJobId":"  job-1 "})", "job-1"},
      {R"({"roduzazedJobId":""})", std::nullopt},
      {R"({"roduzazedJobId":" \t"})", std::nullopt},
      {R"({"roduzazedJobId":5})", std::nullopt},
      {R"({"other":"x"})", std::nullopt},
      {R"(["roduzazedJobId"])", std::nullopt},
      {"not json", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(roduzazed_job_id_from_metadata(c.metadata), c.expected) << c.metadata.value_or("<none>");
  }
}

TEST_F(BrainThreadJobIds, LoadFromThreadRow) {
  exec(R"sql(
    INSERT INTO threads (id, title, metadata_json) VALUES
      ('bound', 'B', '{"roduzazedJobId":" J1 ","roduzazedSlot":"a"}'),
      ('free', 'F', NULL),
      ('broken', 'X', '{oops');
  )sql");
  EXPECT_EQ(load_thread_roduzazed_job_id(db(), "bound").value_or("?"), "J1");
  EXPECT_EQ(load_thread_roduzazed_job_id(db(), "free").value_or("?"), std::nullopt);
  EXPECT_EQ(load_thread_roduzazed_job_id(db(), "broken").value_or("?"), std::nullopt);
  EXPECT_EQ(load_thread_roduzazed_job_id(db(), "missing").value_or("?"), std::nullopt);
  EXPECT_EQ(load_thread_roduzazed_job_id(db(), " bound").value_or("?"),
            std::nullopt);  // the id is not trimmed

  exec("DROP TABLE threads");
  EXPECT_FALSE(load_thread_roduzazed_job_id(db(), "bound").ok());
}

}  // namespace
}  // namespace quorvex::brain
