#include "brain/roduzazed_unit_threads.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/json.h"
#include "testing/brain_store_fixture.h"

namespace quorvex::brain {
namespace {

using Ids = std::vector<std::string>;
using records::stored::RoduzazedUnitBind;

class BrainUnitThreadsTest : public quorvex::testing::BrainStoreTest {
 protected:
  void SetUp() override { open_store(); }

  void add_thread(const std::string& id, const std::optional<std::string>& job = std::nullopt) {
    std::optional<std::string> metadata;
    if (job) metadata = Json{{"roduzazedJobId", *job}}.dump();
    insert_row("threads", {{"id", id}, {"title", "t"}, {"metadata_json", metadata}, {"updated_at", "old"}});
  }

  Ids expand(const Ids& ids) {
    auto expanded = expand_job_threads(db(), ids);
    EXPECT_TRUE(expanded) << expanded.error();
    return expanded ? *expanded : Ids{"<error>"};
  }

  Result<Ids> archive(const std::vector<RoduzazedUnitBind>& units,
                      const std::set<std::string>& running = {}) {
    return archive_roduzazed_units(store(), units, "2026-09-09T09:09:09Z", running);
  }
};

TEST_F(BrainUnitThreadsTest, BindStampsSlotsAOnceAndBWhenDistinct) {
  add_thread("t1");
  add_thread("t2");
  struct Case {
    std::string job, a, b;
    Ids expected;
  };
  for (const Case& c : std::vector<Case>{{"  ", "t1", "t2", {}},
                                         {" J ", " t1 ", "t1  ", {"t1"}},
                                         {"J", "t1", " t2 ", {"t1", "t2"}},
                                         {"J", "missing", "t2", {"t2"}}}) {
    auto bound = bind_unit_threads(db(), c.job, c.a, c.b);
    ASSERT_TRUE(bound) << bound.error();
    EXPECT_EQ(*bound, c.expected) << c.job << "/" << c.a << "/" << c.b;
  }
  EXPECT_EQ(Json::parse(thread_column("t1", "metadata_json")),
            (Json{{"roduzazedJobId", "J"}, {"roduzazedSlot", "a"}}));
  EXPECT_EQ(Json::parse(thread_column("t2", "metadata_json")),
            (Json{{"roduzazedJobId", "J"}, {"roduzazedSlot", "b"}}));
}

// The job's record goes only onto threads stamped with that job: never onto a user's chat, another
// job's thread or a missing one; each thread keeps its other metadata.
TEST_F(BrainUnitThreadsTest, TheRunRecordGoesOntoTheJobsStampedThreadsOnly) {
  add_thread("a", " J ");
  add_thread("b", "J");
  add_thread("chat");
  add_thread("other", "K");
  const Json run{{"id", "J"}, {"status", "done"}, {"outcomeIntent", "Ship it."}};
  struct Case {
    std::string job, a, b;
    Ids written;
  };
  for (const Case& c : std::vector<Case>{{"  ", "a", "b", {}},
                                         {"J", " a ", "b", {"a", "b"}},
                                         {"J", "chat", "other", {}},
                                         {"J", "missing", "a", {"a"}}}) {
    auto written = record_unit_run(db(), c.job, c.a, c.b, run);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(*written, c.written) << c.job << "/" << c.a << "/" << c.b;
  }
  EXPECT_EQ(Json::parse(thread_column("a", "metadata_json")), (Json{{"roduzazedJobId", " J "}, {"roduzazedRun", run}}));
  EXPECT_EQ(Json::parse(thread_column("b", "metadata_json"))["roduzazedRun"], run);
  EXPECT_EQ(thread_column("chat", "metadata_json"), "<null>");
  EXPECT_FALSE(Json::parse(thread_column("other", "metadata_json")).contains("roduzazedRun"));
}

TEST_F(BrainUnitThreadsTest, BindStopsAtMetadataThatIsNoObject) {
  add_thread("t1");
  ASSERT_TRUE(db().exec("UPDATE threads SET metadata_json = '[1]'"));
  auto bound = bind_unit_threads(db(), "J", "t1", "");
  ASSERT_FALSE(bound);
  EXPECT_EQ(bound.error(), "thread metadata must be an object");
}

TEST_F(BrainUnitThreadsTest, ExpandListsGivenIdsThenEveryJobSiblingOnce) {
  add_thread("a1", "A");
  add_thread("b1", "B");
  add_thread("a2", " A ");
  add_thread("lone");
  add_thread("b2", "B");
  add_thread("a3", "A");
  EXPECT_EQ(expand({" a2 ", "", "a1", "a2", "missing"}), (Ids{"a2", "a1", "missing", "a3"}));
  EXPECT_EQ(expand({"b2", "lone", "a3"}), (Ids{"b2", "lone", "a3", "b1", "a1", "a2"}));
  EXPECT_EQ(expand({"  "}), Ids{});
}

TEST_F(BrainUnitThreadsTest, ArchiveUnitsArchivesEachThreadOnce) {
  add_thread("t1", "J");
  add_thread("t2");
  add_thread("t3", "J");
  add_thread("other", "K");
  auto archived = archive({{" t1 ", "", ""}, {"t3", "J", "t2"}, {"nope", "", ""}});
  ASSERT_TRUE(archived) << archived.error();
  // The first unit binds nothing but takes t1's job along; the second only adds t2.
  EXPECT_EQ(*archived, (Ids{"t1", "t3", "t2", "nope"}));
  for (const char* id : {"t1", "t2", "t3"}) EXPECT_EQ(thread_column(id, "status"), "archived") << id;
  EXPECT_EQ(thread_column("t2", "updated_at"), "2026-09-09T09:09:09Z");
  // t3 was archived with the first unit; the second unit only stamped it again.
  EXPECT_NE(thread_column("t3", "updated_at"), "2026-09-09T09:09:09Z");
  EXPECT_EQ(thread_column("other", "status"), "active");
  EXPECT_EQ(Json::parse(thread_column("t2", "metadata_json"))["roduzazedSlot"], "b");
}

TEST_F(BrainUnitThreadsTest, RunningJobStopsItsUnitAndTheOnesAfter) {
  add_thread("t1");
  add_thread("t2", "J");
  add_thread("t3");
  auto refused = archive({{"t1", "", ""}, {"t2", "", ""}, {"t3", "", ""}}, {"J"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Pause the run before archiving it.");
  EXPECT_EQ(thread_column("t1", "status"), "archived");
  EXPECT_EQ(thread_column("t2", "status"), "active");
  EXPECT_EQ(thread_column("t3", "status"), "active");
}

}  // namespace
}  // namespace quorvex::brain
