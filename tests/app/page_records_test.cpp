// The page's generated records against the core's: the committed module is what the records give (a record
// added to the list or changed fails here until scripts/generate-page-records rewrote it), the program the
// script runs prints exactly that, and each record is written as the keys, presences and types the core
// writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/page_records.h"
#include "commands/command_table.h"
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

// The edit approval ask, a browser call's observation, a terminal run's receipt observation, a research call's
// observation, an edit call's receipt observation, a terminal send's or stop's observation, a read's and a
// lookup's observations and a batched lookup's marks, the folder change and the turn's feed records and request
// heads name exactly the keys their writers write.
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
           "export interface BrowserObservation {\n"
           "  readonly kind: string;\n"
           "  readonly action: string;\n"
           "  readonly ok: boolean;\n"
           "  readonly url?: string | null;\n"
           "  readonly title?: string | null;\n"
           "  readonly hasLoadedTab: boolean;\n"
           "  readonly handedToUser?: boolean | null;\n"
           "  readonly screenshotPath?: string | null;\n"
           "  readonly screenshotWorkspacePath?: string | null;\n"
           "  readonly screenshotExpiresAtMs?: number | null;\n"
           "  readonly screenshotBytes?: number | null;\n"
           "  readonly screenshotPreview?: string | null;\n"
           "  readonly snapshot?: string | null;\n"
           "  readonly pageText?: string | null;\n"
           "  readonly summary: string;\n"
           "}\n",
           "export interface TerminalReceiptFields {\n"
           "  readonly kind: string;\n"
           "  readonly command: string;\n"
           "  readonly terminalStatus: string;\n"
           "  readonly terminalIntent: string;\n"
           "  readonly sessionId: string;\n"
           "  readonly resultClassification: string;\n"
           "  readonly followupFixCommand: string;\n"
           "  readonly purposeSettlement: string;\n"
           "  readonly purposeAnswer: string;\n"
           "  readonly detectedUrls: readonly string[];\n"
           "  readonly stdinPolicy: string;\n"
           "  readonly spawnModality: string;\n"
           "  readonly stdout?: string;\n"
           "  readonly stderr?: string;\n"
           "  readonly summary?: string | null;\n"
           "}\n",
           "export interface ResearchObservation {\n"
           "  readonly kind: string;\n"
           "  readonly queries: readonly string[];\n"
           "  readonly query: string;\n"
           "  readonly jobs: readonly { readonly answer?: string | null; readonly error?: string | null; readonly id: "
           "string; readonly query: string; readonly question: string; readonly status: string; readonly summary?: "
           "string | null; }[];\n"
           "  readonly progress?: readonly { readonly query: string; readonly status: string; }[] | null;\n"
           "  readonly waitBudgetSeconds: number;\n"
           "  readonly waitHint: string;\n"
           "}\n",
           "export interface EditReceiptObservation {\n"
           "  readonly kind?: string | null;\n"
           "  readonly completed_changes?: readonly { readonly bytes_written: number; readonly complete_file: boolean; "
           "readonly content_bytes: number; readonly editable_block_id: string; readonly kind: string; readonly "
           "new_content: string; readonly old_content: string; readonly path: string; readonly start_line?: number | "
           "null; }[] | null;\n"
           "  readonly apply_failures?: readonly { readonly code: string; readonly message: string; readonly path: "
           "string; }[] | null;\n"
           "  readonly summary?: string | null;\n"
           "  readonly architectureFileChecks?: unknown | null;\n"
           "  readonly architectureToolchains?: unknown | null;\n"
           "  readonly mutationFlight?: { readonly changeCount: number; readonly completedCount: number; readonly "
           "createCount: number; readonly editCount: number; readonly failedPaths?: readonly string[] | null; "
           "readonly fileCount: number; readonly files: readonly { readonly path: string; readonly stage: string; "
           "}[]; readonly mutationFlightId: string; readonly nominatedPaths: readonly string[]; readonly partial?: { "
           "readonly completed: number; readonly targetCount: number; } | null; readonly status: string; readonly "
           "streamedBytes: number; readonly targetCount: number; readonly verb: string; } | null;\n"
           "  readonly createCount?: number | null;\n"
           "  readonly editCount?: number | null;\n"
           "}\n",
           "export interface TerminalControlObservation {\n"
           "  readonly kind: string;\n"
           "  readonly sessionId: string;\n"
           "  readonly terminalStatus: string;\n"
           "  readonly command: string;\n"
           "}\n",
           "export interface ReadFilesObservation {\n"
           "  readonly kind: string;\n"
           "  readonly source: string;\n"
           "  readonly summary: string;\n"
           "  readonly blocks: readonly { readonly completeFile?: boolean | null; readonly content?: string | null; "
           "readonly contentFingerprint?: string | null; readonly end?: number | null; readonly id?: string | null; "
           "readonly kind?: string | null; readonly label?: string | null; readonly lane?: string | null; readonly "
           "next_start_line?: number | null; readonly path?: string | null; readonly start?: number | null; readonly "
           "totalLines?: number | null; }[];\n"
           "  readonly contextBlocks: unknown;\n"
           "  readonly inspections: readonly { readonly agent_instruction?: string | null; ",
           "  readonly matchCount: number;\n"
           "  readonly missCount: number;\n"
           "  readonly missPaths: readonly string[];\n"
           "  readonly noProgress: boolean;\n"
           "}\n",
           "export interface WorkspaceQueryObservation {\n"
           "  readonly kind: string;\n"
           "  readonly source: string;\n"
           "  readonly summary: string;\n"
           "  readonly paths: readonly string[];\n"
           "  readonly peripheryCount: number;\n"
           "  readonly matchCount: number;\n"
           "  readonly matchUnitCount: number;\n"
           "  readonly searchedFileCount: number;\n"
           "  readonly noProgress: boolean;\n"
           "  readonly policyProblem?: string | null;\n"
           "  readonly singleMatchInspected: boolean;\n"
           "  readonly contentsIncluded: boolean;\n"
           "  readonly blocks?: readonly { readonly completeFile?: boolean | null; ",
           "  readonly contextBlocks?: unknown | null;\n"
           "  readonly inspections?: readonly { readonly agent_instruction?: string | null; ",
           "export interface BatchedQueryMarks {\n"
           "  readonly internalOnly: boolean;\n"
           "  readonly batchedInto: string;\n"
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
           "export interface HostTurnRequestEvent {\n"
           "  readonly requestId: string;\n"
           "  readonly action: string;\n"
           "  readonly body: unknown;\n"
           "  readonly windowLabel: string;\n"
           "}\n",
           "export interface HostTurnNotify {\n"
           "  readonly action: string;\n"
           "  readonly body: unknown;\n"
           "  readonly windowLabel?: string | null;\n"
           "}\n",
           "export interface WorkspaceIndexProgress {\n"
           "  readonly current: number;\n"
           "  readonly total: number;\n"
           "}\n",
           "export interface FeedEnvelope {\n"
           "  readonly jobId: string;\n"
           "  readonly threadId: string;\n"
           "  readonly chatId: string;\n"
           "  readonly sessionId: string;\n"
           "  readonly turnId: string;\n"
           "  readonly wakeIndex: number;\n"
           "  readonly assistantLiveId?: string | null;\n"
           "  readonly mode: string;\n"
           "  readonly roduzazedDriven?: boolean | null;\n"
           "  readonly roduzazedSlot?: string | null;\n"
           "  readonly viaRoduzazed?: boolean;\n"
           "  readonly windowLabel?: string | null;\n"
           "}\n",
           "export interface RevealFrameDelta {\n"
           "  readonly kind: string;\n"
           "  readonly content: string;\n"
           "  readonly fragment: boolean;\n"
           "  readonly reveal: boolean;\n"
           "  readonly ingestClosed: boolean;\n"
           "  readonly revealComplete: boolean;\n"
           "}\n",
           "export interface AbandonRunningPaintsDelta {\n"
           "  readonly kind: string;\n"
           "  readonly ids: readonly string[];\n"
           "}\n",
           "export interface MintedRequestEvent {\n"
           "  readonly kind: string;\n"
           "  readonly model: string;\n"
           "  readonly providerWait?: boolean | null;\n"
           "  readonly triage?: boolean | null;\n"
           "  readonly triageMode?: string | null;\n"
           "}\n",
           "export interface RoduzazedJobTable {\n"
           "  readonly runningCount: number;\n"
           "  readonly jobs: readonly { readonly blocker?: string | null; ",
           "export const readRoduzazedJobTable = (value: unknown): RoduzazedJobTable | null =>\n",
           "export const readTextDelta = (value: unknown): TextDelta | null =>\n",
           "export const readTurnRequestMetadata = (value: unknown): TurnRequestMetadata | null =>\n",
           "export const readHostTurnContextHead = (value: unknown): HostTurnContextHead | null =>\n",
           "export const readEditApprovalAsk = (value: unknown): EditApprovalAsk | null =>\n"
           "  readRecord<EditApprovalAsk>(value, EditApprovalAskSchema, 'EditApprovalAsk');\n",
           // A record that is a whole payload closes its keys; the head of a larger body leaves them open.
           "export const WorkspaceIndexProgressSchema = {\"additionalProperties\":false,",
           "export const DesktopFsChangeSchema = {\"additionalProperties\":false,",
           "export const EditApprovalAskSchema = {\"additionalProperties\":true,",
           "export const FeedEnvelopeSchema = {\"additionalProperties\":true,",
           "export const HostTurnContextHeadSchema = {\"additionalProperties\":true,",
           "export const TurnRequestMetadataSchema = {\"additionalProperties\":true,",
           // What each described command answers, as the schema the page checks its answers against.
           "export const PageCommandAnswerSchemas: { readonly [K in PageCommand]?: PageSchema } = {\n",
           "  vantor_chat_lane_is_generating: {\"type\":\"boolean\"},\n",
           "export interface MirroredTurnEvent {\n"
           "  readonly action: string;\n"
           "  readonly body: unknown;\n"
           "}\n",
           // Remote Control's answers, as the phone and the browser edition's tunnel read them.
           "export interface RemoteDeskFolder {\n"
           "  readonly chatId: string;\n"
           "  readonly deskChatId: string;\n"
           "  readonly folder: string;\n"
           "  readonly path: string;\n"
           "  readonly name: string;\n"
           "  readonly windowLabel: string;\n"
           "  readonly kind: string;\n"
           "}\n",
           "export interface RemoteChatFeed {\n"
           "  readonly items: readonly unknown[];\n"
           "  readonly turnRunning: boolean;\n"
           "  readonly waitingRequests: readonly unknown[];\n"
           "  readonly queued: readonly { readonly content: string; }[];\n"
           "}\n",
           "export interface RemoteTurnQueued {\n"
           "  readonly queued: boolean;\n"
           "  readonly threadId: string;\n"
           "}\n",
           "export type RemoteTurnStart = RemoteTurnStarted | RemoteTurnQueued;\n",
           "export interface RemoteFilesRead {\n"
           "  readonly files: readonly { readonly content?: string | null; readonly error?: string | null; readonly "
           "path: string; }[];\n"
           "}\n",
           "export interface RemoteFileChangeCheck {\n"
           "  readonly path: string;\n"
           "  readonly refusal?: string | null;\n"
           "}\n",
           "export interface RemoteWriteReceipt {\n"
           "  readonly diffStats: { readonly added: number; readonly removed: number; };\n"
           "  readonly beforeContent: string;\n"
           "  readonly existed: boolean;\n"
           "  readonly bytesWritten: number;\n"
           "  readonly reindexError?: string | null;\n"
           "}\n",
       }) {
    EXPECT_NE(module.find(line), std::string::npos) << line << "\nin\n" << module;
  }
}

// Every command of the list is a key of both interfaces, once and in the list's order, and its arguments are
// the keys it reads with the presence it reads them with.
TEST(PageRecords, NameEveryListedCommandWithWhatItReads) {
  const std::string module = page_records_typescript();
  for (const char* head : {"export interface PageCommandArgs {\n", "export interface PageCommandAnswers {\n"}) {
    const std::size_t start = module.find(head);
    ASSERT_NE(start, std::string::npos) << head;
    const std::string body = module.substr(start, module.find("\n}\n", start) - start);
    std::size_t at = 0;
    for (const commands::CommandDefinition& command : commands::listed_commands()) {
      const std::string key = "\n  readonly " + std::string(command.name) + ": ";
      const std::size_t found = body.find(key);
      ASSERT_NE(found, std::string::npos) << command.name << " in " << head;
      EXPECT_GT(found, at) << command.name << " out of the list's order in " << head;
      EXPECT_EQ(body.find(key, found + 1), std::string::npos) << command.name << " twice in " << head;
      at = found;
    }
  }
  for (const char* line : {
           "  readonly vantor_host_chat_turn_stop: {\n"
           "    readonly request: { readonly threadId: string; readonly turnId?: string | null; };\n"
           "  };\n",
           "  readonly vantor_open_external_url: {\n"
           "    readonly url: string;\n"
           "  };\n",
           "  readonly vantor_desktop_platform: Readonly<Record<string, never>>;\n",
           "  readonly vantor_get_workspace_state: { readonly active: boolean; readonly rootPath: string; };\n",
           "  readonly vantor_create_workspace: { readonly active: boolean; readonly rootPath: string; };\n",
           "  readonly vantor_desk_open_folder: { readonly binding: { readonly attached: readonly { readonly folder: "
           "string; readonly isWritable: boolean; }[]; readonly chatId: string; readonly main: { readonly folder: "
           "string; readonly isWritable: boolean; }; }; readonly deskChatId: string; readonly folder: string; };\n",
           "  readonly vantor_chat_lane_bind: { readonly attached: readonly { readonly folder: string; readonly isWritable: "
           "boolean; }[]; readonly chatId: string; readonly main: { readonly folder: string; readonly isWritable: "
           "boolean; }; };\n",
           "  readonly vantor_desktop_web_service: string | null;\n",
           "  readonly vantor_workspace_tree_generation: number;\n",
           "  readonly vantor_roduzazed_seal_exists: boolean;\n",
           "export type PageCommand = keyof PageCommandArgs;\n",
       }) {
    EXPECT_NE(module.find(line), std::string::npos) << line;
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
      {R"({"type": "null"})", "null"},
      {R"({"type": "integer"})", "number"},
      {R"({"type": "number"})", "number"},
      {R"({})", "unknown"},
      {R"({"type": "string", "enum": ["add", "it's"]})", R"('add' | 'it\'s')"},
      {R"({"type": "array", "items": {"type": "string", "enum": ["a", "b"]}})", "readonly ('a' | 'b')[]"},
      {R"({"type": "object", "additionalProperties": true})", "Readonly<Record<string, unknown>>"},
      {R"({"type": "object", "additionalProperties": {"type": "array", "items": {"type": "string"}}})",
       "Readonly<Record<string, readonly string[]>>"},
      {R"({"type": "object", "properties": {"a-b": {"type": "integer"}, "c": {}}, "required": ["c"]})",
       "{ readonly 'a-b'?: number | null; readonly c: unknown; }"},
      // A record that holds itself is the type of its name, where it is anchored and where it is referred to.
      {R"({"$anchor": "Node", "type": "object", "properties": {"kids": {"type": "array", "items": {"$ref": "#Node"}}}})",
       "Node"},
      {R"({"type": "array", "items": {"$ref": "#Node"}})", "readonly Node[]"},
      {R"({"$ref": "elsewhere"})", "unknown"},
      // A union of object types is grouped as an array's element; one object type needs no grouping.
      {R"({"type": "array", "items": {"anyOf": [{"type": "object", "properties": {"a": {}}, "required": ["a"]},
                                                {"type": "object", "properties": {"b": {}}, "required": ["b"]}]}})",
       "readonly ({ readonly a: unknown; } | { readonly b: unknown; })[]"},
      {R"({"type": "array", "items": {"type": "object", "properties": {"a": {"type": "array", "items": {"type": "string"}}},
                                      "required": ["a"]}})",
       "readonly { readonly a: readonly string[]; }[]"},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(records::typescript_type_of(Json::parse(each.schema)), each.type) << each.schema;
  }
}

// The trees the window reads (a folder's files, a chat's bound folders): the node that holds nodes is one
// interface, declared once before the commands that answer it, and both answers are of it.
TEST(PageRecords, TheFileTreeAnswersAreOfOneNodeThatHoldsNodes) {
  const std::string module = page_records_typescript();
  const std::string node =
      "export interface FileTreeNode {\n"
      "  readonly children?: readonly FileTreeNode[] | null;\n"
      "  readonly fileCount?: number | null;\n"
      "  readonly kind: 'file' | 'directory';\n"
      "  readonly lastModifiedAt?: string | null;\n"
      "  readonly lastModifiedBy?: 'human' | 'bot' | null;\n"
      "  readonly lineCount?: number | null;\n"
      "  readonly mtimeMs?: number | null;\n"
      "  readonly name: string;\n"
      "  readonly path: string;\n"
      "  readonly size?: number | null;\n"
      "  readonly status: 'unmodified' | 'added' | 'modified' | 'deleted';\n"
      "}\n";
  const std::size_t declared = module.find(node);
  ASSERT_NE(declared, std::string::npos) << module;
  EXPECT_EQ(module.find("export interface FileTreeNode", declared + 1), std::string::npos);
  EXPECT_LT(declared, module.find("export interface PageCommandArgs {\n"));
  const std::string answer =
      "{ readonly largestFiles: readonly { readonly lineCount?: number | null; readonly path: string; readonly size: "
      "number; }[]; readonly rootFileCount: number; readonly tree: readonly FileTreeNode[]; }";
  for (const std::string& line : {"  readonly vantor_build_file_tree: " + answer + ";\n",
                                  "  readonly vantor_lane_file_tree: readonly { readonly folder: string; readonly "
                                  "isWritable: boolean; readonly tree: " + answer + "; }[];\n"}) {
    EXPECT_NE(module.find(line), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace quorvex::app
