#include "agent/tools/shared/file_reading/reading_records.h"

#include <gtest/gtest.h>

#include "records/record_json.h"

namespace quorvex::tools {
namespace {

// A record as the inspection's JSON carries it.
template <class Record>
Json written(const Record& record) {
  return records::to_json_value(record);
}

TEST(InspectionRecords, GeneratedLockfilesAreKnownByTheirNameAfterASlash) {
  const struct {
    const char* path;
    bool lockfile;
  } cases[] = {
      {"/package-lock.json", true},     {"frontend/yarn.lock", true}, {"a\\pnpm-lock.yaml", true},
      {"/x/npm-shrinkwrap.json", true}, {"/bun.lockb", true},         {"yarn.lock", false},
      {"/yarn.lock.bak", false},        {"/Yarn.lock", false},        {"/my-yarn.lock", false},
  };
  for (const auto& each : cases) EXPECT_EQ(is_generated_lockfile(each.path), each.lockfile) << each.path;
}

TEST(InspectionRecords, AFileOfThreeLinesIsOneCompleteBlock) {
  const auto blocks = workspace::build_whole_file_block("/src/a.ts", "one\ntwo\nthree\n");
  ASSERT_EQ(blocks.size(), 1u);
  const Json record =
      written(render_workspace_query_response("src/a.ts", "typescript", "file", 3, blocks.front(), "c_1:14"));
  EXPECT_EQ(record["line_count"], 3);
  EXPECT_EQ(record["text"], "FILE INSPECTED: src/a.ts\nLine count: 3");
  EXPECT_EQ(record["byte_count"], 0);
  EXPECT_EQ(record["edit_surface"], "line_chunk");
  EXPECT_EQ(record["contentFingerprint"], "c_1:14");
  ASSERT_EQ(record["blocks"].size(), 1u);
  const Json& block = record["blocks"][0];
  EXPECT_EQ(block["id"], "/src/a.ts");
  EXPECT_EQ(block["path"], "src/a.ts");
  EXPECT_EQ(block["content"], "one\ntwo\nthree");
  EXPECT_EQ(block["completeFile"], true);
  EXPECT_EQ(block["start"], 1);
  EXPECT_EQ(block["end"], 3);
  EXPECT_EQ(block["totalLines"], 3);
  EXPECT_EQ(block["next_start_line"], nullptr);
  EXPECT_EQ(block["label"], "MATCH: full file");
  EXPECT_EQ(block["contentFingerprint"], "c_1:14");
  ASSERT_EQ(record["full_file_chunks"].size(), 1u);
  EXPECT_EQ(record["supporting_blocks"], record["full_file_chunks"]);
  EXPECT_EQ(record["full_file_chunks"][0]["edit_contract"]["strategy"], "replace_in_block");
}

TEST(InspectionRecords, AnEmptyFileHasABlockWithoutContentAndNoLineCountLine) {
  const auto blocks = workspace::build_whole_file_block("/empty.ts", "");
  const Json record =
      written(render_workspace_query_response("empty.ts", "", "empty_file", 0, blocks.front(), ""));
  EXPECT_EQ(record["status"], "empty_file");
  EXPECT_EQ(record["text"], "FILE INSPECTED: empty.ts");
  ASSERT_EQ(record["blocks"].size(), 1u);
  EXPECT_EQ(record["blocks"][0]["content"], "");
  EXPECT_EQ(record["blocks"][0]["label"], "MATCH: empty file");
  EXPECT_FALSE(record["blocks"][0].contains("contentFingerprint"));
}

TEST(InspectionRecords, ABlockThatIsNotAWholeFileIsNotUsed) {
  auto blocks = workspace::build_whole_file_block("/a.ts", "x\n");
  blocks.front().complete_file = false;
  const Json record = written(render_workspace_query_response("a.ts", "", "file", 1, blocks.front(), "f"));
  EXPECT_EQ(record["blocks"], Json::array());
  EXPECT_EQ(record["full_file_chunks"], Json::array());
  EXPECT_EQ(record["supporting_blocks"], Json::array());
}

TEST(InspectionRecords, RecordsOfPathsThatWereNotReadShareTheirMembers) {
  const Json miss = written(missed_file_record("src", kPathIsDirectory));
  EXPECT_EQ(miss["status"], "miss");
  EXPECT_EQ(miss["reason"], "directory");
  EXPECT_EQ(miss["found"], false);
  EXPECT_EQ(miss["matchCount"], 0);
  EXPECT_EQ(miss["text"], "FILE INSPECTED: src\n\nPath is a directory, not a file.");
  const Json big = written(oversized_inspection("big.txt", 2'097'153));
  EXPECT_EQ(big["status"], "ok");
  EXPECT_EQ(big["content_fingerprint"], "name:2097153");
  EXPECT_EQ(big["byte_count"], 2'097'153);
  EXPECT_EQ(big["edit_surface"], "line_chunk");
  EXPECT_EQ(
      big["text"],
      "FILE PRESENT: big.txt\n2097153 bytes. The name is in the catalog. The body is not indexed and was not "
      "loaded. Use the terminal to read it.");
  const Json lock = written(lockfile_inspection("package-lock.json"));
  EXPECT_FALSE(lock.contains("found"));
  EXPECT_FALSE(lock.contains("reason"));
  for (const Json* record : {&miss, &big, &lock}) {
    EXPECT_EQ((*record)["kind"], kInspectRecordKind);
    EXPECT_EQ((*record)["agent_instruction"], kInspectAgentInstruction);
    for (const char* member :
         {"function_blocks", "style_blocks", "supporting_blocks", "import_block", "globals", "functions",
          "classes_or_type_blocks", "unsupported_or_ambiguous_ranges", "blocks"}) {
      EXPECT_EQ((*record)[member], Json::array()) << member;
    }
  }
}

TEST(InspectionRecords, AreWrittenByteForByte) {
  auto whole = workspace::build_whole_file_block("/src/a.ts", "one\r\ntwo").front();
  auto empty = workspace::build_whole_file_block("/e.md", "").front();
  workspace::WorkspaceBlock ranged;
  ranged.path = "/src/b.rs";
  ranged.lane = "full_file_chunks";
  ranged.kind = "function";
  ranged.name = " ";
  ranged.label = "fn b";
  ranged.content = "fn b() {}";
  ranged.start_line = 4;
  ranged.end_line = 6;
  ranged.total_lines = 9;
  ranged.next_start_line = 7;
  ranged.complete_file = true;
  workspace::WorkspaceBlock no_path = ranged;
  no_path.path = " ";
  workspace::WorkspaceBlock other_lane = ranged;
  other_lane.lane = "semantic";
  const struct {
    const char* name;
    Json record;
    const char* dump;
  } cases[] = {
      {"a file",
       written(render_workspace_query_response("src/a.ts", "typescript", "file", 2, whole, "c_1:2")),
       "{\"agent_instruction\":\"workspace.query returns file matches by path. workspace.read_files seat"
       "s CURRENT VERSIONS. Mutate with files.make_edits or files.prepend_or_append_to_exact_match_text "
       "using path + exact text from that file.\",\"blocks\":[{\"completeFile\":true,\"content\":\"one\\"
       "ntwo\",\"contentFingerprint\":\"c_1:2\",\"end\":2,\"id\":\"/src/a.ts\",\"kind\":\"full_file_chun"
       "k\",\"label\":\"MATCH: full file\",\"lane\":\"full_file_chunks\",\"next_start_line\":null,\"path"
       "\":\"src/a.ts\",\"start\":1,\"totalLines\":2}],\"byte_count\":0,\"classes_or_type_blocks\":[],\""
       "contentFingerprint\":\"c_1:2\",\"content_fingerprint\":\"c_1:2\",\"edit_surface\":\"line_chunk\""
       ",\"full_file_chunks\":[{\"block_role\":\"supporting_block\",\"complete_file\":true,\"content\":"
       "\"one\\ntwo\",\"edit_contract\":{\"end_line\":2,\"instruction\":\"Use files.make_edits or files."
       "prepend_or_append_to_exact_match_text.\",\"path\":\"/src/a.ts\",\"start_line\":1,\"strategy\":\""
       "replace_in_block\"},\"end_line\":2,\"kind\":\"full_file_chunk\",\"label\":\"L1-2\",\"lane\":\"fu"
       "ll_file_chunks\",\"name\":\"full file\",\"next_start_line\":null,\"path\":\"/src/a.ts\",\"start_"
       "line\":1,\"total_lines\":2}],\"function_blocks\":[],\"functions\":[],\"globals\":[],\"import_blo"
       "ck\":[],\"indexed_at\":\"\",\"kind\":\"vantor_workspace.inspect_file\",\"language\":\"typescript"
       "\",\"line_count\":2,\"path\":\"src/a.ts\",\"status\":\"file\",\"style_blocks\":[],\"supporting_b"
       "locks\":[{\"block_role\":\"supporting_block\",\"complete_file\":true,\"content\":\"one\\ntwo\","
       "\"edit_contract\":{\"end_line\":2,\"instruction\":\"Use files.make_edits or files.prepend_or_app"
       "end_to_exact_match_text.\",\"path\":\"/src/a.ts\",\"start_line\":1,\"strategy\":\"replace_in_blo"
       "ck\"},\"end_line\":2,\"kind\":\"full_file_chunk\",\"label\":\"L1-2\",\"lane\":\"full_file_chunks"
       "\",\"name\":\"full file\",\"next_start_line\":null,\"path\":\"/src/a.ts\",\"start_line\":1,\"tot"
       "al_lines\":2}],\"text\":\"FILE INSPECTED: src/a.ts\\nLine count: 2\",\"unsupported_or_ambiguous_"
       "ranges\":[]}"},
      {"an empty file", written(render_workspace_query_response("e.md", "", "empty_file", 0, empty, "")),
       "{\"agent_instruction\":\"workspace.query returns file matches by path. workspace.read_files seat"
       "s CURRENT VERSIONS. Mutate with files.make_edits or files.prepend_or_append_to_exact_match_text "
       "using path + exact text from that file.\",\"blocks\":[{\"completeFile\":true,\"content\":\"\",\""
       "end\":1,\"id\":\"/e.md\",\"kind\":\"full_file_chunk\",\"label\":\"MATCH: empty file\",\"lane\":"
       "\"full_file_chunks\",\"next_start_line\":null,\"path\":\"e.md\",\"start\":1,\"totalLines\":0}],"
       "\"byte_count\":0,\"classes_or_type_blocks\":[],\"contentFingerprint\":\"\",\"content_fingerprint"
       "\":\"\",\"edit_surface\":\"line_chunk\",\"full_file_chunks\":[{\"block_role\":\"supporting_block"
       "\",\"complete_file\":true,\"content\":\"\",\"edit_contract\":{\"end_line\":1,\"instruction\":\"U"
       "se files.make_edits or files.prepend_or_append_to_exact_match_text.\",\"path\":\"/e.md\",\"start"
       "_line\":1,\"strategy\":\"replace_in_block\"},\"end_line\":1,\"kind\":\"full_file_chunk\",\"label"
       "\":\"empty file\",\"lane\":\"full_file_chunks\",\"name\":\"empty file\",\"next_start_line\":null"
       ",\"path\":\"/e.md\",\"start_line\":1,\"total_lines\":0}],\"function_blocks\":[],\"functions\":[]"
       ",\"globals\":[],\"import_block\":[],\"indexed_at\":\"\",\"kind\":\"vantor_workspace.inspect_file"
       "\",\"language\":\"\",\"line_count\":0,\"path\":\"e.md\",\"status\":\"empty_file\",\"style_blocks"
       "\":[],\"supporting_blocks\":[{\"block_role\":\"supporting_block\",\"complete_file\":true,\"conte"
       "nt\":\"\",\"edit_contract\":{\"end_line\":1,\"instruction\":\"Use files.make_edits or files.prep"
       "end_or_append_to_exact_match_text.\",\"path\":\"/e.md\",\"start_line\":1,\"strategy\":\"replace_"
       "in_block\"},\"end_line\":1,\"kind\":\"full_file_chunk\",\"label\":\"empty file\",\"lane\":\"full"
       "_file_chunks\",\"name\":\"empty file\",\"next_start_line\":null,\"path\":\"/e.md\",\"start_line"
       "\":1,\"total_lines\":0}],\"text\":\"FILE INSPECTED: e.md\",\"unsupported_or_ambiguous_ranges\":["
       "]}"},
      {"a block with its range",
       written(render_workspace_query_response("src/b.rs", "rust", "file", 9, ranged, "f")),
       "{\"agent_instruction\":\"workspace.query returns file matches by path. workspace.read_files seat"
       "s CURRENT VERSIONS. Mutate with files.make_edits or files.prepend_or_append_to_exact_match_text "
       "using path + exact text from that file.\",\"blocks\":[{\"completeFile\":true,\"content\":\"fn b("
       ") {}\",\"contentFingerprint\":\"f\",\"end\":6,\"id\":\"/src/b.rs\",\"kind\":\"function\",\"label"
       "\":\"MATCH: fn b\",\"lane\":\"full_file_chunks\",\"next_start_line\":7,\"path\":\"src/b.rs\",\"s"
       "tart\":4,\"totalLines\":9}],\"byte_count\":0,\"classes_or_type_blocks\":[],\"contentFingerprint"
       "\":\"f\",\"content_fingerprint\":\"f\",\"edit_surface\":\"line_chunk\",\"full_file_chunks\":[{\""
       "block_role\":\"supporting_block\",\"complete_file\":true,\"content\":\"fn b() {}\",\"edit_contra"
       "ct\":{\"end_line\":6,\"instruction\":\"Use files.make_edits or files.prepend_or_append_to_exact_"
       "match_text.\",\"path\":\"/src/b.rs\",\"start_line\":4,\"strategy\":\"replace_in_block\"},\"end_l"
       "ine\":6,\"kind\":\"function\",\"label\":\"fn b\",\"lane\":\"full_file_chunks\",\"name\":\" \",\""
       "next_start_line\":7,\"path\":\"/src/b.rs\",\"start_line\":4,\"total_lines\":9}],\"function_block"
       "s\":[],\"functions\":[],\"globals\":[],\"import_block\":[],\"indexed_at\":\"\",\"kind\":\"vantor"
       "_workspace.inspect_file\",\"language\":\"rust\",\"line_count\":9,\"path\":\"src/b.rs\",\"status"
       "\":\"file\",\"style_blocks\":[],\"supporting_blocks\":[{\"block_role\":\"supporting_block\",\"co"
       "mplete_file\":true,\"content\":\"fn b() {}\",\"edit_contract\":{\"end_line\":6,\"instruction\":"
       "\"Use files.make_edits or files.prepend_or_append_to_exact_match_text.\",\"path\":\"/src/b.rs\","
       "\"start_line\":4,\"strategy\":\"replace_in_block\"},\"end_line\":6,\"kind\":\"function\",\"label"
       "\":\"fn b\",\"lane\":\"full_file_chunks\",\"name\":\" \",\"next_start_line\":7,\"path\":\"/src/b"
       ".rs\",\"start_line\":4,\"total_lines\":9}],\"text\":\"FILE INSPECTED: src/b.rs\\nLine count: 9\""
       ",\"unsupported_or_ambiguous_ranges\":[]}"},
      {"a block without a path",
       written(render_workspace_query_response("b.rs", "", "file", 9, no_path, "")),
       "{\"agent_instruction\":\"workspace.query returns file matches by path. workspace.read_files seat"
       "s CURRENT VERSIONS. Mutate with files.make_edits or files.prepend_or_append_to_exact_match_text "
       "using path + exact text from that file.\",\"blocks\":[],\"byte_count\":0,\"classes_or_type_block"
       "s\":[],\"contentFingerprint\":\"\",\"content_fingerprint\":\"\",\"edit_surface\":\"line_chunk\","
       "\"full_file_chunks\":[{\"block_role\":\"supporting_block\",\"complete_file\":true,\"content\":\""
       "fn b() {}\",\"edit_contract\":{\"end_line\":6,\"instruction\":\"Use files.make_edits or files.pr"
       "epend_or_append_to_exact_match_text.\",\"path\":\" \",\"start_line\":4,\"strategy\":\"replace_in"
       "_block\"},\"end_line\":6,\"kind\":\"function\",\"label\":\"fn b\",\"lane\":\"full_file_chunks\","
       "\"name\":\" \",\"next_start_line\":7,\"path\":\" \",\"start_line\":4,\"total_lines\":9}],\"funct"
       "ion_blocks\":[],\"functions\":[],\"globals\":[],\"import_block\":[],\"indexed_at\":\"\",\"kind\""
       ":\"vantor_workspace.inspect_file\",\"language\":\"\",\"line_count\":9,\"path\":\"b.rs\",\"status"
       "\":\"file\",\"style_blocks\":[],\"supporting_blocks\":[{\"block_role\":\"supporting_block\",\"co"
       "mplete_file\":true,\"content\":\"fn b() {}\",\"edit_contract\":{\"end_line\":6,\"instruction\":"
       "\"Use files.make_edits or files.prepend_or_append_to_exact_match_text.\",\"path\":\" \",\"start_"
       "line\":4,\"strategy\":\"replace_in_block\"},\"end_line\":6,\"kind\":\"function\",\"label\":\"fn "
       "b\",\"lane\":\"full_file_chunks\",\"name\":\" \",\"next_start_line\":7,\"path\":\" \",\"start_li"
       "ne\":4,\"total_lines\":9}],\"text\":\"FILE INSPECTED: b.rs\\nLine count: 9\",\"unsupported_or_am"
       "biguous_ranges\":[]}"},
      {"a block of another lane",
       written(render_workspace_query_response("b.rs", "", "file", 1, other_lane, "g")),
       "{\"agent_instruction\":\"workspace.query returns file matches by path. workspace.read_files seat"
       "s CURRENT VERSIONS. Mutate with files.make_edits or files.prepend_or_append_to_exact_match_text "
       "using path + exact text from that file.\",\"blocks\":[],\"byte_count\":0,\"classes_or_type_block"
       "s\":[],\"contentFingerprint\":\"g\",\"content_fingerprint\":\"g\",\"edit_surface\":\"line_chunk"
       "\",\"full_file_chunks\":[],\"function_blocks\":[],\"functions\":[],\"globals\":[],\"import_block"
       "\":[],\"indexed_at\":\"\",\"kind\":\"vantor_workspace.inspect_file\",\"language\":\"\",\"line_co"
       "unt\":1,\"path\":\"b.rs\",\"status\":\"file\",\"style_blocks\":[],\"supporting_blocks\":[],\"tex"
       "t\":\"FILE INSPECTED: b.rs\\nLine count: 1\",\"unsupported_or_ambiguous_ranges\":[]}"},
      {"a missing file", written(missed_file_record("x/y.ts", kNoSuchFile)),
       "{\"agent_instruction\":\"workspace.query returns file matches by path. workspace.read_files seat"
       "s CURRENT VERSIONS. Mutate with files.make_edits or files.prepend_or_append_to_exact_match_text "
       "using path + exact text from that file.\",\"blocks\":[],\"byte_count\":0,\"classes_or_type_block"
       "s\":[],\"content_fingerprint\":\"\",\"edit_surface\":\"semantic\",\"found\":false,\"function_blo"
       "cks\":[],\"functions\":[],\"globals\":[],\"import_block\":[],\"indexed_at\":\"\",\"kind\":\"vant"
       "or_workspace.inspect_file\",\"language\":\"\",\"line_count\":0,\"matchCount\":0,\"path\":\"x/y.t"
       "s\",\"reason\":\"no_such_file\",\"status\":\"miss\",\"style_blocks\":[],\"supporting_blocks\":[]"
       ",\"text\":\"FILE INSPECTED: x/y.ts\\n\\nNo such file exists.\",\"unsupported_or_ambiguous_ranges"
       "\":[]}"},
      {"a folder", written(missed_file_record("src", kPathIsDirectory)),
       "{\"agent_instruction\":\"workspace.query returns file matches by path. workspace.read_files seat"
       "s CURRENT VERSIONS. Mutate with files.make_edits or files.prepend_or_append_to_exact_match_text "
       "using path + exact text from that file.\",\"blocks\":[],\"byte_count\":0,\"classes_or_type_block"
       "s\":[],\"content_fingerprint\":\"\",\"edit_surface\":\"semantic\",\"found\":false,\"function_blo"
       "cks\":[],\"functions\":[],\"globals\":[],\"import_block\":[],\"indexed_at\":\"\",\"kind\":\"vant"
       "or_workspace.inspect_file\",\"language\":\"\",\"line_count\":0,\"matchCount\":0,\"path\":\"src\""
       ",\"reason\":\"directory\",\"status\":\"miss\",\"style_blocks\":[],\"supporting_blocks\":[],\"tex"
       "t\":\"FILE INSPECTED: src\\n\\nPath is a directory, not a file.\",\"unsupported_or_ambiguous_ran"
       "ges\":[]}"},
      {"a large file", written(oversized_inspection("big.bin", 3'000'000)),
       "{\"agent_instruction\":\"workspace.query returns file matches by path. workspace.read_files seat"
       "s CURRENT VERSIONS. Mutate with files.make_edits or files.prepend_or_append_to_exact_match_text "
       "using path + exact text from that file.\",\"blocks\":[],\"byte_count\":3000000,\"classes_or_type"
       "_blocks\":[],\"content_fingerprint\":\"name:3000000\",\"edit_surface\":\"line_chunk\",\"found\":"
       "true,\"function_blocks\":[],\"functions\":[],\"globals\":[],\"import_block\":[],\"indexed_at\":"
       "\"\",\"kind\":\"vantor_workspace.inspect_file\",\"language\":\"\",\"line_count\":0,\"matchCount"
       "\":0,\"path\":\"big.bin\",\"status\":\"ok\",\"style_blocks\":[],\"supporting_blocks\":[],\"text"
       "\":\"FILE PRESENT: big.bin\\n3000000 bytes. The name is in the catalog. The body is not indexed "
       "and was not loaded. Use the terminal to read it.\",\"unsupported_or_ambiguous_ranges\":[]}"},
      {"a lockfile", written(lockfile_inspection("yarn.lock")),
       "{\"agent_instruction\":\"workspace.query returns file matches by path. workspace.read_files seat"
       "s CURRENT VERSIONS. Mutate with files.make_edits or files.prepend_or_append_to_exact_match_text "
       "using path + exact text from that file.\",\"blocks\":[],\"byte_count\":0,\"classes_or_type_block"
       "s\":[],\"content_fingerprint\":\"\",\"edit_surface\":\"semantic\",\"function_blocks\":[],\"funct"
       "ions\":[],\"globals\":[],\"import_block\":[],\"indexed_at\":\"\",\"kind\":\"vantor_workspace.ins"
       "pect_file\",\"language\":\"\",\"line_count\":0,\"path\":\"yarn.lock\",\"status\":\"ok\",\"style_"
       "blocks\":[],\"supporting_blocks\":[],\"text\":\"FILE INSPECTED: yarn.lock\\n\\nThis file is a ge"
       "nerated artifact and is not surfaced as a chat-editable source file.\\nRegenerate it with the ap"
       "propriate package manager or build command instead of spending chat tokens inspecting it.\",\"un"
       "supported_or_ambiguous_ranges\":[]}"},
      {"a block", written(reading_block(ranged)),
       "{\"block_role\":\"supporting_block\",\"complete_file\":true,\"content\":\"fn b() {}\",\"edit_con"
       "tract\":{\"end_line\":6,\"instruction\":\"Use files.make_edits or files.prepend_or_append_to_exa"
       "ct_match_text.\",\"path\":\"/src/b.rs\",\"start_line\":4,\"strategy\":\"replace_in_block\"},\"en"
       "d_line\":6,\"kind\":\"function\",\"label\":\"fn b\",\"lane\":\"full_file_chunks\",\"name\":\" \""
       ",\"next_start_line\":7,\"path\":\"/src/b.rs\",\"start_line\":4,\"total_lines\":9}"},
  };
  for (const auto& each : cases) EXPECT_EQ(each.record.dump(), each.dump) << each.name;
}

}  // namespace
}  // namespace quorvex::tools
