// The page's generated records against the core's: the committed module is what the records give (a record
// added to the list or changed fails here until scripts/generate-page-records rewrote it), the program the
// script runs prints exactly that, and each record is written as the keys, presences and types the core
// writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/page_records.h"
#include "records/page_typescript.h"
#include "testing/child_process.h"
#include "testing/file_text.h"

namespace quorvex::app {
namespace {

const std::filesystem::path kCommittedModule =
    std::filesystem::path(QUORVEX_SOURCE_DIR) / "frontend" / "src" / "core" / "pageRecords.generated.ts";

TEST(PageRecords, CommittedModuleIsWhatTheRecordsGive) {
  ASSERT_TRUE(std::filesystem::is_regular_file(kCommittedModule)) << kCommittedModule;
  EXPECT_EQ(testing::read_text(kCommittedModule), page_records_typescript())
      << "The page's records are out of date: run scripts/generate-page-records and commit " << kCommittedModule;
}

TEST(PageRecords, ProgramPrintsTheModule) {
  const testing::ChildResult run = testing::run_child(testing::built_program("quorvex-page-records"), {});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, page_records_typescript());
}

// The edit approval ask and the folder change name exactly the keys their writers write.
TEST(PageRecords, NameTheKeysTheCoreWrites) {
  const std::string module = page_records_typescript();
  for (const char* line : {
           "export interface EditApprovalAsk {\n"
           "  readonly operationId: string;\n"
           "  readonly toolId: string;\n"
           "  readonly toolName: string;\n"
           "  readonly paths: readonly string[];\n"
           "  readonly targetCount: number;\n"
           "}\n",
           "export interface DesktopFsChange {\n"
           "  readonly rootPath: string;\n"
           "  readonly action: string;\n"
           "  readonly path: string;\n"
           "  readonly source: string;\n"
           "  readonly oldPath?: string | null;\n"
           "  readonly newPath?: string | null;\n"
           "  readonly diffStats?: { readonly added: number; readonly removed: number; } | null;\n"
           "  readonly beforeContent?: string | null;\n"
           "  readonly content?: string | null;\n"
           "  readonly createdFolders?: readonly string[];\n"
           "}\n",
           "export const readEditApprovalAsk = (value: unknown): EditApprovalAsk | null =>\n"
           "  readRecord<EditApprovalAsk>(value, EditApprovalAskSchema);\n",
       }) {
    EXPECT_NE(module.find(line), std::string::npos) << line << "\nin\n" << module;
  }
}

// The schema's types as TypeScript: a table of schemas and the type each is written as.
TEST(PageRecords, TypesOfTheSchemas) {
  const struct {
    const char* schema;
    const char* type;
  } cases[] = {
      {R"({"type": "string"})", "string"},
      {R"({"type": "boolean"})", "boolean"},
      {R"({"type": "integer"})", "number"},
      {R"({"type": "number"})", "number"},
      {R"({})", "unknown"},
      {R"({"type": "string", "enum": ["add", "it's"]})", R"('add' | 'it\'s')"},
      {R"({"type": "array", "items": {"type": "string", "enum": ["a", "b"]}})", "readonly ('a' | 'b')[]"},
      {R"({"type": "object", "additionalProperties": true})", "Readonly<Record<string, unknown>>"},
      {R"({"type": "object", "properties": {"a-b": {"type": "integer"}, "c": {}}, "required": ["c"]})",
       "{ readonly 'a-b'?: number | null; readonly c: unknown; }"},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(records::typescript_type_of(Json::parse(each.schema)), each.type) << each.schema;
  }
}

}  // namespace
}  // namespace quorvex::app
