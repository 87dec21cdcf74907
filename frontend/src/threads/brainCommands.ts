// The brain-store commands of the core that the window's thread views call.
import { invokeCore, type CommandAnswer } from '../core/bridge';

/** The folder's thread index as the core lists it. */
export type BrainIndex = CommandAnswer<'vantor_desktop_brain_load_index'>;
/** One thread of the index: a chat, or a Roduzazed job's coding thread. */
export type ListedThread = BrainIndex['threads'][number];
/** A thread as the core loads it, with its turns. */
export type StoredThread = NonNullable<CommandAnswer<'vantor_desktop_brain_load_thread'>>;

export const CREATE_NEEDS_FOLDER = 'Chat create requires a folder (lane bind).';

const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

/** Leaves out the optional ids that are empty. */
function withOptionalIds<T extends object, K extends string>(
  base: T,
  optional: Partial<Record<K, string | null | undefined>>,
): T & Partial<Record<K, string>> {
  const out: T & Partial<Record<K, string>> = { ...base };
  for (const [key, value] of Object.entries(optional) as [K, string | null | undefined][]) if (text(value)) out[key] = text(value) as (T & Partial<Record<K, string>>)[K];
  return out;
}

export const loadBrainIndex = () => invokeCore('vantor_desktop_brain_load_index');

export const loadBrainThread = (threadId: string) => invokeCore('vantor_desktop_brain_load_thread', { threadId });

export const loadBrainFeed = (threadId: string) => invokeCore('vantor_desktop_brain_load_feed', { threadId });

export const resetBrainCache = () => invokeCore('vantor_reset_workspace_brain_cache');

export function updateThreadMeta(thread: { id: string; title?: string; model?: unknown; metadata?: unknown; updatedAt: string }) {
  return invokeCore('vantor_desktop_brain_update_thread_meta', { args: { thread } });
}

export function tombstoneWhiteboard(args: { threadId: string; turnId: string; toolCallId: string }) {
  return invokeCore('vantor_desktop_brain_tombstone_whiteboard', { args });
}

export async function createBrainThread(input: { folder: string; title: string | null; forkFromThreadId?: string | null }) {
  const folder = text(input.folder);
  if (!folder) throw new Error(CREATE_NEEDS_FOLDER);
  return invokeCore('vantor_desktop_brain_create_thread', {
    args: { folder, title: input.title, forkFromThreadId: text(input.forkFromThreadId) || null },
  });
}

export function deleteBrainThreads(input: {
  threadIds: string[];
  tabThreadMap?: Record<string, string>;
  roduzazedJobId?: string | null;
  threadIdB?: string | null;
}) {
  return invokeCore('vantor_desktop_brain_delete_threads', {
    args: withOptionalIds(
      // Without a map the core leaves the saved tab map as it is.
      input.tabThreadMap ? { threadIds: input.threadIds, tabThreadMap: input.tabThreadMap } : { threadIds: input.threadIds },
      { roduzazedJobId: input.roduzazedJobId, threadIdB: input.threadIdB },
    ),
  });
}

export function truncateThreadAfter(input: { threadId: string; messageId: string; mode?: 'rewind' | 'delete' }) {
  return invokeCore('vantor_desktop_brain_truncate_after', {
    args: { threadId: input.threadId, messageId: input.messageId, mode: input.mode ?? 'rewind' },
  });
}

function archiveArgs(threadId: string, ids: { roduzazedJobId?: string | null; threadIdB?: string | null }) {
  return withOptionalIds({ threadId, updatedAt: new Date().toISOString() }, ids);
}

export const archiveBrainThread = (threadId: string, ids: { roduzazedJobId?: string | null; threadIdB?: string | null } = {}) =>
  invokeCore('vantor_desktop_brain_archive_thread', archiveArgs(threadId, ids));

export const unarchiveBrainThread = (threadId: string, ids: { roduzazedJobId?: string | null; threadIdB?: string | null } = {}) =>
  invokeCore('vantor_desktop_brain_unarchive_thread', archiveArgs(threadId, ids));
