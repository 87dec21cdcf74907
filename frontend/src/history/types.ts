// The page's records as the history database hands them out and takes them.

export type Json = Record<string, unknown>;

export interface HistoryRawEvent {
  id?: string;
  type?: string;
  role?: string;
  toolCallId?: string;
  name?: string;
  status?: string;
  content?: unknown;
  args?: unknown;
  result?: unknown;
  error?: unknown;
  observation?: Json;
  metadata?: Json;
  images?: unknown[];
  createdAt?: string;
}

export interface HistoryTurn {
  id: string;
  userMessage?: unknown;
  rawEvents: HistoryRawEvent[];
  startedAt?: string;
  completedAt?: string;
  tokenUsage: Json;
  toolCount: number;
  model?: string;
  metadata?: Json;
  modelCallTraces?: unknown[];
  remoteTunnelRunId?: string;
  cloudRunId?: string;
}

export interface HistoryThread {
  id: string;
  title: string;
  summary: string;
  tags: unknown[];
  status: string;
  model?: string;
  ledger: unknown[];
  metadata?: Json;
  createdAt?: string;
  updatedAt?: string;
  turns: HistoryTurn[];
}

export interface HistoryIndex {
  threads: HistoryThread[];
  tabThreadMap: Record<string, string>;
  project: Json | null;
}

/** A thread as the page saves it: any record with an id; missing fields take their defaults. */
export type ThreadInput = Json & { id?: unknown; turns?: unknown };

export interface SaveThreadInput {
  thread: ThreadInput;
  tabThreadMap?: Record<string, string>;
  project?: Json | null;
  /**
   * The turns the saver knew of the thread. When given, only these are removed when the thread no
   * longer names them: a turn another page of the folder saved meanwhile stays, in the order of
   * the turns' starts, and a turn the file holds finished is not taken back to one still running.
   * Without it the thread is saved as a whole: every turn it does not name is removed.
   */
  knownTurnIds?: readonly string[];
}

export interface MutationFileInput {
  path: string;
  operation?: string;
  mode?: string;
  blockId?: string;
  range?: unknown;
  beforeContent?: string | null;
  afterContent?: string | null;
  args?: unknown;
}

export interface MutationInput {
  id: string;
  threadId?: string;
  turnId?: string;
  rawEventStorageId?: string;
  toolCallId?: string;
  toolName?: string;
  reason?: string;
  status?: string;
  createdAt?: string;
  summary?: Json;
  files: MutationFileInput[];
}

export interface HistoryMutationFile {
  path: string;
  operation: string;
  mode?: string;
  blockId?: string;
  range?: unknown;
  beforeContent: string;
  afterContent: string;
  beforeSha256?: string;
  afterSha256?: string;
  args?: unknown;
}

export interface HistoryMutation {
  id: string;
  threadId?: string;
  turnId?: string;
  rawEventStorageId?: string;
  toolCallId?: string;
  toolName: string;
  status: string;
  createdAt: string;
  summary: Json;
  files: HistoryMutationFile[];
}

export const THREAD_ID_REQUIRED = 'thread.id is required';
export const MUTATION_ID_REQUIRED = 'mutation.id is required';
export const MUTATION_FILES_REQUIRED = 'mutation.files is required';
export const MUTATION_ID_MISSING = 'mutationId is required';
export const INTEGRITY_FAILED = 'WorkspaceBrain SQLite integrity check failed';
export const EXPORT_INVALID = 'WorkspaceBrain SQLite export is invalid';
export const EXPORT_NOT_SQLITE = 'WorkspaceBrain SQLite export is not a SQLite database';
