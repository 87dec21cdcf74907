#include "records/stored/brain_thread_args.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex::records::stored {
namespace {

template <class R>
std::string error_of(const Result<R>& result) {
  return result.ok() ? "<ok>" : result.error();
}

TEST(BrainThreadArgs, DefaultsAndCopiedValues) {
  auto deleted = read_delete_threads_args(Json{{"threadIds", Json::array()}});
  ASSERT_TRUE(deleted.ok());
  EXPECT_TRUE(deleted->thread_ids.empty());
  EXPECT_FALSE(deleted->tab_thread_map);
  EXPECT_EQ(deleted->roduzazed_job_id, "");
  EXPECT_EQ(deleted->thread_id_b, "");
  EXPECT_FALSE(read_delete_threads_args(Json{{"threadIds", {"a"}}, {"tabThreadMap", nullptr}})->tab_thread_map);
  EXPECT_EQ(read_delete_threads_args(Json::array({Json::array({"a"}), nullptr}))->thread_ids,
            std::vector<std::string>{"a"});
  EXPECT_EQ(read_delete_threads_args(Json{{"threadIds", {"a"}}, {"tabThreadMap", {{"tab", "a"}}}})->tab_thread_map,
            (Json{{"tab", "a"}}));

  auto created = read_create_thread_args(Json{{"folder", "p"}});
  ASSERT_TRUE(created.ok());
  EXPECT_FALSE(created->title);
  EXPECT_FALSE(created->fork_from_thread_id);

  EXPECT_TRUE(read_update_thread_meta_args(Json{{"thread", nullptr}})->thread.is_null());
  EXPECT_EQ(read_truncate_after_args(Json{{"threadId", "t"}, {"messageId", "m"}, {"mode", "truncate"}})->mode,
            "truncate");

  auto truncated = read_truncate_thread_args(Json{{"threadId", "t"}, {"turns", {"x", 1, Json{{"id", "a"}}}}});
  ASSERT_TRUE(truncated.ok());
  EXPECT_EQ(truncated->turns.size(), 3u);
  EXPECT_EQ(truncated->turns[1], Json(1));
  EXPECT_TRUE(read_truncate_thread_args(Json{{"threadId", "t"}, {"turns", Json::array()}})->turns.empty());

  auto archived = read_archive_roduzazed_units_args(
      Json{{"units", {Json{{"jobId", "j"}, {"threadId", "t"}}, Json::array({"t2", "j2", "b2"})}},
           {"updatedAt", "2024-01-01T00:00:00Z"}});
  ASSERT_TRUE(archived.ok());
  ASSERT_EQ(archived->units.size(), 2u);
  EXPECT_EQ(archived->units[0].thread_id_b, "");
  EXPECT_EQ(archived->units[1].thread_id_b, "b2");
  EXPECT_EQ(archived->units[1].thread_id, "t2");
  EXPECT_EQ(archived->units[1].job_id, "j2");
  // The array form follows the field order: thread, job, second thread.
  auto bound = read_roduzazed_unit_bind(Json::array({"t", "j"}));
  ASSERT_TRUE(bound.ok());
  EXPECT_EQ(bound->thread_id, "t");
  EXPECT_EQ(bound->job_id, "j");

  auto untitled = read_create_thread_args(Json{{"folder", "p"}, {"title", nullptr}, {"forkFromThreadId", nullptr}});
  ASSERT_TRUE(untitled.ok());
  EXPECT_FALSE(untitled->title);
  EXPECT_FALSE(untitled->fork_from_thread_id);
  auto forked = read_create_thread_args(Json::array({"p", "T", "f"}));
  ASSERT_TRUE(forked.ok());
  EXPECT_EQ(forked->title, "T");
  EXPECT_EQ(forked->fork_from_thread_id, "f");
}

TEST(BrainThreadArgs, ErrorTexts) {
  struct Case {
    std::string error;
    const char* expected;
  } cases[] = {
      {error_of(read_delete_threads_args(Json{{"threadIds", {"a"}}, {"roduzazedJobId", nullptr}})),
       "invalid type: null, expected a string"},
      {error_of(read_delete_threads_args(Json{{"threadIds", "a"}})), "invalid type: string \"a\", expected a sequence"},
      {error_of(read_delete_threads_args(Json{{"thread_ids", {"a"}}})), "missing field `threadIds`"},
      {error_of(read_delete_threads_args(Json::array({Json::array({"a"})}))),
       "invalid length 1, expected struct DeleteThreadsArgs with 4 elements"},
      {error_of(read_truncate_thread_args(Json{{"threadId", "t"}})), "missing field `turns`"},
      {error_of(read_truncate_thread_args(Json{{"thread_id", "t"}, {"turns", Json::array()}})),
       "missing field `threadId`"},
      {error_of(read_truncate_thread_args(Json{{"threadId", "t"}, {"turns", 3}})),
       "invalid type: integer `3`, expected a sequence"},
      {error_of(read_update_thread_meta_args(Json::object())), "missing field `thread`"},
      {error_of(read_create_thread_args(Json::array({"p"}))),
       "invalid length 1, expected struct CreateThreadArgs with 3 elements"},
      {error_of(read_archive_roduzazed_units_args(Json{{"units", {Json{{"threadId", "t"}}}}, {"updatedAt", "u"}})),
       "missing field `jobId`"},
      {error_of(read_archive_roduzazed_units_args(Json{{"units", {Json{{"jobId", "j"}}}}, {"updatedAt", "u"}})),
       "missing field `threadId`"},
      {error_of(read_tombstone_whiteboard_args(Json{{"toolCallId", "c"}})), "missing field `threadId`"},
      {error_of(read_tombstone_whiteboard_args(Json::array({"t", "u"}))),
       "invalid length 2, expected struct TombstoneWhiteboardArgs with 3 elements"},
      {error_of(read_truncate_after_args(Json{{"threadId", "t"}, {"messageId", "m"}})), "missing field `mode`"},
      {error_of(read_truncate_after_args(Json::array({"t", "m"}))),
       "invalid length 2, expected struct TruncateAfterArgs with 3 elements"},
      {error_of(read_update_thread_meta_args(Json::array())),
       "invalid length 0, expected struct UpdateThreadMetaArgs with 1 element"},
      {error_of(read_truncate_thread_args(Json::array({"t"}))),
       "invalid length 1, expected struct TruncateThreadArgs with 2 elements"},
      {error_of(read_archive_roduzazed_units_args(Json::array({Json::array()}))),
       "invalid length 1, expected struct ArchiveRoduzazedUnitsArgs with 2 elements"},
      {error_of(read_roduzazed_unit_bind(Json::array({"j"}))),
       "invalid length 1, expected struct RoduzazedUnitBind with 3 elements"},
      {error_of(read_roduzazed_unit_bind_list(Json::object())), "invalid type: map, expected a sequence"},
      {error_of(read_roduzazed_unit_bind(Json::object())), "missing field `threadId`"},
      {error_of(read_roduzazed_unit_bind(Json{{"threadId", "t"}, {"jobId", "j"}, {"threadIdB", nullptr}})),
       "invalid type: null, expected a string"},
      {error_of(read_create_thread_args(Json{{"title", "x"}})), "missing field `folder`"},
      {error_of(read_create_thread_args(Json{{"folder", nullptr}})), "invalid type: null, expected a string"},
      {error_of(read_create_thread_args(Json{{"folder", "p"}, {"title", 3}})),
       "invalid type: integer `3`, expected a string"},
      {error_of(read_create_thread_args(Json("p"))), "invalid type: string \"p\", expected struct CreateThreadArgs"},
      {error_of(read_delete_threads_args(Json{{"threadIds", {"a", 1}}})),
       "invalid type: integer `1`, expected a string"},
      {error_of(read_delete_threads_args(Json{{"threadIds", {"a"}}, {"threadIdB", nullptr}})),
       "invalid type: null, expected a string"},
      {error_of(read_truncate_after_args(Json{{"thread_id", "t"}, {"message_id", "m"}, {"mode", "rewind"}})),
       "missing field `threadId`"},
      {error_of(read_truncate_after_args(Json{{"threadId", "t"}, {"message_id", "m"}, {"mode", "rewind"}})),
       "missing field `messageId`"},
      {error_of(read_truncate_thread_args(Json{{"threadId", "t"}, {"turns", Json::object()}})),
       "invalid type: map, expected a sequence"},
      {error_of(read_truncate_thread_args(Json{{"threadId", "t"}, {"turns", nullptr}})),
       "invalid type: null, expected a sequence"},
      {error_of(read_tombstone_whiteboard_args(Json(true))),
       "invalid type: boolean `true`, expected struct TombstoneWhiteboardArgs"},
      {error_of(read_archive_roduzazed_units_args(Json{{"units", nullptr}, {"updatedAt", "u"}})),
       "invalid type: null, expected a sequence"},
      {error_of(read_archive_roduzazed_units_args(Json{{"units", Json::array()}})), "missing field `updatedAt`"},
      {error_of(read_update_thread_meta_args(Json(1))), "invalid type: integer `1`, expected struct UpdateThreadMetaArgs"},
      {error_of(read_upsert_thread_args(Json(nullptr))), "invalid type: null, expected struct UpsertThreadArgs"},
      {error_of(read_archive_roduzazed_units_args(Json("x"))),
       "invalid type: string \"x\", expected struct ArchiveRoduzazedUnitsArgs"},
      {error_of(read_truncate_thread_args(Json(1.5))),
       "invalid type: floating point `1.5`, expected struct TruncateThreadArgs"},
      {error_of(read_truncate_after_args(Json(false))),
       "invalid type: boolean `false`, expected struct TruncateAfterArgs"},
      {error_of(read_delete_threads_args(Json(2))), "invalid type: integer `2`, expected struct DeleteThreadsArgs"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error, c.expected) << c.expected;
}

TEST(UpsertThreadArgs, ValuesAreNotLookedInto) {
  auto only_thread = read_upsert_thread_args(Json{{"thread", {{"id", "t"}}}, {"extra", 1}});
  ASSERT_TRUE(only_thread.ok());
  EXPECT_FALSE(only_thread->tab_thread_map);
  EXPECT_FALSE(only_thread->project);
  EXPECT_EQ(read_upsert_thread_args(Json{{"thread", {}}, {"tabThreadMap", Json::object()}})->tab_thread_map,
            Json::object());
  EXPECT_EQ(read_upsert_thread_args(Json{{"thread", {}}, {"tabThreadMap", Json::array()}})->tab_thread_map,
            Json::array());
  EXPECT_FALSE(read_upsert_thread_args(Json{{"thread", {}}, {"tabThreadMap", nullptr}})->tab_thread_map);
  EXPECT_TRUE(read_upsert_thread_args(Json{{"thread", nullptr}})->thread.is_null());
  EXPECT_EQ(error_of(read_upsert_thread_args(Json{{"project", {}}})), "missing field `thread`");
  EXPECT_EQ(error_of(read_upsert_thread_args(Json::array({nullptr, nullptr}))),
            "invalid length 2, expected struct UpsertThreadArgs with 3 elements");
  EXPECT_TRUE(read_upsert_thread_args(Json::array({nullptr, nullptr, nullptr})).ok());
}

}  // namespace
}  // namespace quorvex::records::stored
