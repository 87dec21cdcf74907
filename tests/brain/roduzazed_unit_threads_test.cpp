#include "brain/roduzazed_unit_threads.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "brain/brain_open.h"
#include "support/json.h"
#include "testing/temp_dir.h"

namespace quorvex::brain {
namespace {

using Ids = std::vector<std::string>;
using records::stored::RoduzazedUnitBind;

class BrainUnitThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_workspace_brain(store());
    ASSERT_TRUE(opened) << opened.error();
    db_ = std::move(opened.value());
  }

  std::filesystem::path store() const { return dir_.path() / "workspace-history.sqlite"; }

  void add_thread(const std::string& id, const std::optional<std::string>& job = std::nullopt) {
    auto insert =
        db_.prepare("INSERT INTO threads (id, title, metadata_json, updated_at) VALUES (?, 't', ?, 'old')");
    ASSERT_TRUE(insert);
    std::optional<std::string> metadata;
    if (job) metadata = Json{{"roduzazedJobId", *job}}.dump();
    ASSERT_TRUE(insert->bind(1, id));
    ASSERT_TRUE(insert->bind(2, metadata));
    ASSERT_TRUE(insert->run());
  }

  std::string column(const std::string& id, const std::string& name) {
    auto stmt = db_.prepare("SELECT " + name + " FROM threads WHERE id = ?");
    EXPECT_TRUE(stmt);
    EXPECT_TRUE(stmt->bind(1, id));
    auto row = stmt->step();
    if (!row || !*row) return "<none>";
    return stmt->column_is_null(0) ? "<null>" : stmt->column_text(0);
  }

  Ids expand(const Ids& ids) {
    auto expanded = expand_job_threads(db_, ids);
    EXPECT_TRUE(expanded) << expanded.error();
    return expanded ? *expanded : Ids{"<error>"};
  }

  Result<Ids> archive(const std::vector<RoduzazedUnitBind>& units,
                      const std::set<std::string>& running = {}) {
    return archive_roduzazed_units(store(), units, "2026-09-09T09:09:09Z", running);
  }

  quorvex::testing::TempDir dir_;
  store::Connection db_;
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
    auto bound = bind_unit_threads(db_, c.job, c.a, c.b);
    ASSERT_TRUE(bound) << bound.error();
    EXPECT_EQ(*bound, c.expected) << c.job << "/" << c.a << "/" << c.b;
  }
  EXPECT_EQ(Json::parse(column("t1", "metadata_json")),
            (Json{{"roduzazedJobId", "J"}, {"roduzazedSlot", "a"}}));
  EXPECT_EQ(Json::parse(column("t2", "metadata_json")),
            (Json{{"roduzazedJobId", "J"}, {"roduzazedSlot", "b"}}));
}

TEST_F(BrainUnitThreadsTest, BindStopsAtMetadataThatIsNoObject) {
  add_thread("t1");
  ASSERT_TRUE(db_.exec("UPDATE threads SET metadata_json = '[1]'"));
  auto bound = bind_unit_threads(db_, "J", "t1", "");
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
  for (const char* id : {"t1", "t2", "t3"}) EXPECT_EQ(column(id, "status"), "archived") << id;
  EXPECT_EQ(column("t2", "updated_at"), "2026-09-09T09:09:09Z");
  // t3 was archived with the first unit; the second unit only stamped it again.
  EXPECT_NE(column("t3", "updated_at"), "2026-09-09T09:09:09Z");
  EXPECT_EQ(column("other", "status"), "active");
  EXPECT_EQ(Json::parse(column("t2", "metadata_json"))["roduzazedSlot"], "b");
}

TEST_F(BrainUnitThreadsTest, RunningJobStopsItsUnitAndTheOnesAfter) {
  add_thread("t1");
  add_thread("t2", "J");
  add_thread("t3");
  auto refused = archive({{"t1", "", ""}, {"t2", "", ""}, {"t3", "", ""}}, {"J"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Pause the run before archiving it.");
  EXPECT_EQ(column("t1", "status"), "archived");
  EXPECT_EQ(column("t2", "status"), "active");
  EXPECT_EQ(column("t3", "status"), "active");
}

}  // namespace
}  // namespace quorvex::brain
