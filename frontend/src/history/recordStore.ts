// The browser edition's chats in record files of the working copy (under
// `.WorkspaceBrain/chats/`): a folder per chat with its row and its turns'
// files (turnFiles.ts), a mark per deleted chat, the tab map and the project
// record. A write touches only the files of what it changes, so a turn costs
// the same in a long chat as in a short one. A history file an earlier
// version kept (one SQLite file, loaded and written whole) is read into the
// record files once, on the copy's first use; its mutation ledger stays there.
// All operations of the page run in one queue, each while no other page of
// the browser works on the same copy's records.
import { createHistoryDatabase, type HistoryDatabase } from './historyDatabase';
import { asCopyRoot, historyStamp, type CopyRoot } from './historyFile';
import { acrossPages, DELETED, entryNames, fileKey, hasFile, idOfKey, readRecord, recordFolder, removeRecord, THREADS, writeRecord, type RecordFolder } from './recordFiles';
import { threadIdOf } from './threadRows';
import {
  foldTurn,
  isFinished,
  isTurnWrite,
  isWholeTurn,
  knownTurnOf,
  storedEvents,
  storedThreadRow,
  storedTurnFields,
  THREAD_FILE,
  threadOfRow,
  turnFileName,
  turnFileOf,
  turnOf,
  turnWrite,
  type KnownTurn,
  type TurnWrite,
  type WholeTurn,
} from './turnFiles';
import type { HistoryIndex, HistoryThread, HistoryTurn, Json, SaveThreadInput } from './types';
import { isRecord, trimmedOrNull, type Row } from './values';
import { WriteQueue } from './writeQueue';

const TABS_FILE = 'tabs.json';
const PROJECT_FILE = 'project.json';
/** Written once the copy's earlier history file was read into the record files (or there was none). */
const IMPORTED_FILE = 'imported.json';


/** What this page knows of one copy's record files. */
interface CopyState {
  imported: boolean;
  /** Each chat's row as this page last read or wrote it, by the token its write left. */
  tokens: Map<string, string>;
  /** Each turn's files as this page last read or wrote them, by chat key and turn key. */
  turns: Map<string, KnownTurn>;
  /** Turn records handed out or saved by this page that the files hold as they are. */
  asStored: WeakSet<object>;
}

const newToken = () => `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10)}`;

/** A turn's place among its chat's turns, by when it was first written; later ones on one page are always greater. */
let lastOrder = 0;
const nextOrder = () => (lastOrder = Math.max(lastOrder + 1, Date.now() * 1000));

const turnIdsOf = (thread: Row, id: string) =>
  (Array.isArray(thread.turns) ? thread.turns : []).filter(isRecord).map((turn, index) => trimmedOrNull(turn.id) ?? `${id}:turn:${index}`);

// --- Turns --------------------------------------------------------------------

/** The turn as its files hold it, with what this page now knows of them; null without files. */
async function readTurn(folder: RecordFolder, key: string, seqs?: number[]): Promise<{ fields: Row; events: Row[]; known: KnownTurn } | null> {
  const wholeRecord = await readRecord(folder, turnFileName(key));
  const whole: WholeTurn | null = isWholeTurn(wholeRecord) ? wholeRecord : null;
  const upTo = whole?.upTo ?? 0;
  const writes: TurnWrite[] = [];
  let seq = upTo;
  const later = seqs ? seqs.filter((n) => n > upTo).sort((a, b) => a - b) : null;
  for (let at = 0; ; at += 1) {
    const next = later ? later[at] : seq + 1;
    if (next === undefined || next !== seq + 1) break;
    const write = await readRecord(folder, turnFileName(key, next));
    if (!isTurnWrite(write)) break;
    writes.push(write);
    seq = next;
  }
  if (!whole && writes.length === 0) return null;
  const { fields, events } = foldTurn(whole, writes);
  return { fields, events, known: knownTurnOf(seq, fields, events) };
}

/** Removes the turn's numbered writes from `seq` down, as far as they go. */
async function removeWrites(folder: RecordFolder, key: string, seq: number): Promise<void> {
  for (let at = seq; at > 0; at -= 1) {
    const name = turnFileName(key, at);
    if (!(await hasFile(folder, name))) break;
    await removeRecord(folder, name);
  }
}

async function saveTurn(folder: RecordFolder, state: CopyState, chatKey: string, turnId: string, turn: Row, keepFinished: boolean): Promise<void> {
  if (state.asStored.has(turn)) return;
  const key = fileKey(turnId);
  const knownKey = `${chatKey}/${key}`;
  let known = state.turns.get(knownKey) ?? null;
  // Another page wrote the turn since this page last did: what it holds now is read first.
  if (known && (await hasFile(folder, turnFileName(key, known.seq + 1)))) known = null;
  if (!known) known = (await readTurn(folder, key))?.known ?? null;
  const events = storedEvents(turn, turnId);
  const fields: Row = { ...storedTurnFields(turn, events), order: known?.fields.order !== undefined ? JSON.parse(known.fields.order) : nextOrder() };
  // A turn the files hold finished stays as it is: a page that saw it still running does not take it back.
  if (keepFinished && known && isFinished(known) && fields.completedAt === null) return;
  const write = turnWrite(known, fields, events);
  if (write) {
    if (fields.completedAt !== null) {
      // The whole turn takes the next write's number, and a mark of that number stands in the numbered writes, so
      // that a page that last wrote the turn before it sees that another write came after its own.
      const upTo = (known?.seq ?? 0) + 1;
      await writeRecord(folder, turnFileName(key), { upTo, fields, events } satisfies WholeTurn);
      await writeRecord(folder, turnFileName(key, upTo), { inWhole: true });
      await removeWrites(folder, key, upTo - 1);
      state.turns.set(knownKey, knownTurnOf(upTo, fields, events));
    } else {
      const seq = (known?.seq ?? 0) + 1;
      await writeRecord(folder, turnFileName(key, seq), write);
      state.turns.set(knownKey, knownTurnOf(seq, fields, events));
    }
  } else if (known) state.turns.set(knownKey, known);
  state.asStored.add(turn);
}

async function removeTurn(folder: RecordFolder, state: CopyState, chatKey: string, key: string, names: readonly string[]): Promise<void> {
  for (const name of names) if (turnFileOf(name)?.key === key) await removeRecord(folder, name);
  state.turns.delete(`${chatKey}/${key}`);
}

// --- Chats ----------------------------------------------------------------------

const chatFolder = (root: CopyRoot, id: string, create: boolean) => recordFolder(root, [THREADS, fileKey(id)], create);

async function isDeleted(root: CopyRoot, id: string): Promise<boolean> {
  const marks = await recordFolder(root, [DELETED], false);
  return marks !== null && (await hasFile(marks, fileKey(id)));
}

async function loadChat(root: CopyRoot, state: CopyState, id: string): Promise<HistoryThread | null> {
  const folder = await chatFolder(root, id, false);
  if (!folder) return null;
  const head = await readRecord(folder, THREAD_FILE);
  if (!isRecord(head) || !isRecord(head.row)) return null;
  state.tokens.set(id, String(head.token ?? ''));
  const chatKey = fileKey(id);
  const byKey = new Map<string, number[]>();
  for (const name of await entryNames(folder)) {
    const file = turnFileOf(name);
    if (!file) continue;
    const seqs = byKey.get(file.key) ?? [];
    if (file.seq !== null) seqs.push(file.seq);
    byKey.set(file.key, seqs);
  }
  const turns: { turn: HistoryTurn; order: number; startedAt: string | null }[] = [];
  await Promise.all(
    [...byKey].map(async ([key, seqs]) => {
      const turnId = idOfKey(key);
      const read = turnId === null ? null : await readTurn(folder, key, seqs);
      if (!read || turnId === null) return;
      state.turns.set(`${chatKey}/${key}`, read.known);
      const turn = turnOf(turnId, read.fields, read.events);
      state.asStored.add(turn);
      turns.push({ turn, order: Number(read.fields.order ?? 0), startedAt: typeof read.fields.startedAt === 'string' ? read.fields.startedAt : null });
    }),
  );
  const byStart = turns.every((entry) => entry.startedAt);
  turns.sort((a, b) => (byStart && a.startedAt !== b.startedAt ? (a.startedAt! < b.startedAt! ? -1 : 1) : a.order - b.order));
  return threadOfRow(head.row, turns.map((entry) => entry.turn));
}

async function saveChat(root: CopyRoot, state: CopyState, input: SaveThreadInput): Promise<boolean> {
  const id = threadIdOf(input.thread);
  // A chat deleted (in any page) is never brought back by a page that still had it.
  if (await isDeleted(root, id)) return false;
  const folder = (await chatFolder(root, id, true))!;
  const chatKey = fileKey(id);
  const token = newToken();
  await writeRecord(folder, THREAD_FILE, { token, row: storedThreadRow(input.thread, id) });
  state.tokens.set(id, token);
  const turns = (Array.isArray(input.thread.turns) ? input.thread.turns : []).filter(isRecord);
  const ids = turnIdsOf(input.thread, id);
  const named = new Set(ids.map(fileKey));
  const known = input.knownTurnIds ? new Set(input.knownTurnIds.map(fileKey)) : null;
  const gone = known ? [...known].filter((key) => !named.has(key)) : null;
  if (gone === null || gone.length > 0) {
    const names = await entryNames(folder);
    const stored = new Set(names.map((name) => turnFileOf(name)?.key).filter((key): key is string => Boolean(key)));
    for (const key of stored) if (!named.has(key) && (gone === null || gone.includes(key))) await removeTurn(folder, state, chatKey, key, names);
  }
  for (let index = 0; index < turns.length; index += 1) await saveTurn(folder, state, chatKey, ids[index], turns[index], known !== null);
  return true;
}

async function saveTabs(root: CopyRoot, tabThreadMap: Record<string, string>): Promise<void> {
  const kept: Record<string, string> = {};
  for (const [scope, threadId] of Object.entries(isRecord(tabThreadMap) ? tabThreadMap : {})) {
    const id = trimmedOrNull(threadId);
    if (!scope || !id) continue;
    const folder = await chatFolder(root, id, false);
    if (folder && (await hasFile(folder, THREAD_FILE))) kept[scope] = id;
  }
  await writeRecord((await recordFolder(root, [], true))!, TABS_FILE, kept);
}

async function saveProjectRecord(root: CopyRoot, project: Json | null): Promise<void> {
  const folder = (await recordFolder(root, [], true))!;
  if (project === null || project === undefined) await removeRecord(folder, PROJECT_FILE);
  else await writeRecord(folder, PROJECT_FILE, project);
}

/** Reads the history file an earlier version kept into the record files, once per copy; a chat deleted since stays deleted. */
async function importEarlierHistory(legacy: HistoryDatabase, root: CopyRoot, state: CopyState): Promise<void> {
  if (state.imported) return;
  const chats = (await recordFolder(root, [], true))!;
  if (!(await hasFile(chats, IMPORTED_FILE))) {
    let threads = 0;
    if ((await historyStamp(root)) !== 'none') {
      const index = await legacy.loadIndex(root);
      for (const thread of index.threads) if (await saveChat(root, state, { thread: thread as unknown as Json })) threads += 1;
      if (Object.keys(index.tabThreadMap).length > 0) await saveTabs(root, index.tabThreadMap);
      if (index.project) await saveProjectRecord(root, index.project);
    }
    await writeRecord(chats, IMPORTED_FILE, { at: new Date().toISOString(), threads });
  }
  state.imported = true;
}

export interface RecordStoreOptions {
  /** Where the earlier version's history file is read, and the mutation ledger kept. */
  legacy?: HistoryDatabase;
}

export function createRecordStore(options: RecordStoreOptions = {}): HistoryDatabase {
  const legacy = options.legacy ?? createHistoryDatabase();
  const queue = new WriteQueue();
  const copies = new WeakMap<object, CopyState>();
  const stateOf = (root: CopyRoot): CopyState => {
    let state = copies.get(root);
    if (!state) {
      state = { imported: false, tokens: new Map(), turns: new Map(), asStored: new WeakSet() };
      copies.set(root, state);
    }
    return state;
  };

  const run = <T>(rootHandle: unknown, work: (root: CopyRoot, state: CopyState) => Promise<T>): Promise<T> => {
    const root = asCopyRoot(rootHandle);
    return queue.run(() =>
      acrossPages(root, async () => {
        const state = stateOf(root);
        await importEarlierHistory(legacy, root, state);
        return work(root, state);
      }),
    );
  };

  const timeOf = (thread: HistoryThread) => Date.parse(thread.updatedAt ?? '') || Date.parse(thread.createdAt ?? '') || 0;

  return {
    loadIndex: (rootHandle) =>
      run(rootHandle, async (root, state): Promise<HistoryIndex> => {
        const folder = await recordFolder(root, [THREADS], false);
        const ids = folder ? (await entryNames(folder)).map(idOfKey).filter((id): id is string => id !== null) : [];
        const marks = await recordFolder(root, [DELETED], false);
        const deleted = new Set(marks ? await entryNames(marks) : []);
        const loaded = await Promise.all(ids.filter((id) => !deleted.has(fileKey(id))).map((id) => loadChat(root, state, id)));
        const threads = loaded.filter((thread): thread is HistoryThread => thread !== null).sort((a, b) => timeOf(b) - timeOf(a));
        const chats = (await recordFolder(root, [], false))!;
        const tabs = await readRecord(chats, TABS_FILE);
        const tabThreadMap: Record<string, string> = {};
        const present = new Set(threads.map((thread) => thread.id));
        if (isRecord(tabs)) for (const scope of Object.keys(tabs).sort()) if (present.has(String(tabs[scope]))) tabThreadMap[scope] = String(tabs[scope]);
        const project = await readRecord(chats, PROJECT_FILE);
        return { threads, tabThreadMap, project: isRecord(project) ? project : null };
      }),

    loadThread: (rootHandle, threadId) => run(rootHandle, async (root, state) => ((await isDeleted(root, threadId)) ? null : loadChat(root, state, threadId))),

    isDeleted: (rootHandle, threadId) => run(rootHandle, (root) => isDeleted(root, threadId)),

    async saveThread(rootHandle, input) {
      threadIdOf(input?.thread);
      await run(rootHandle, async (root, state) => {
        await saveChat(root, state, input);
        if (input.tabThreadMap) await saveTabs(root, input.tabThreadMap);
        if (input.project !== undefined) await saveProjectRecord(root, input.project);
      });
    },

    saveTabMap: (rootHandle, tabThreadMap) => run(rootHandle, (root) => saveTabs(root, tabThreadMap)),

    deleteThreads: (rootHandle, input) =>
      run(rootHandle, async (root, state) => {
        const ids = [...new Set((input.threadIds ?? []).map(trimmedOrNull).filter((id): id is string => id !== null))];
        if (ids.length > 0) {
          const marks = (await recordFolder(root, [DELETED], true))!;
          const threads = await recordFolder(root, [THREADS], false);
          for (const id of ids) {
            await writeRecord(marks, fileKey(id), { deletedAt: new Date().toISOString() });
            if (threads) await removeRecord(threads, fileKey(id));
            state.tokens.delete(id);
            const prefix = `${fileKey(id)}/`;
            for (const key of [...state.turns.keys()]) if (key.startsWith(prefix)) state.turns.delete(key);
          }
          // The earlier history file loses the chats too, with their mutations.
          if ((await historyStamp(root)) !== 'none') await legacy.deleteThreads(root, { threadIds: ids });
        }
        if (input.tabThreadMap) await saveTabs(root, input.tabThreadMap);
      }),

    saveProject: (rootHandle, project) => run(rootHandle, (root) => saveProjectRecord(root, project)),

    recordMutation: (root, mutation) => legacy.recordMutation(root, mutation),
    latestMutation: (root, input) => legacy.latestMutation(root, input),
    markRolledBack: (root, input) => legacy.markRolledBack(root, input),

    async changedElsewhere(rootHandle, threadId) {
      if (!threadId) return true;
      const root = asCopyRoot(rootHandle);
      const seen = stateOf(root).tokens.get(threadId);
      if (seen === undefined) return true;
      const folder = await chatFolder(root, threadId, false).catch(() => null);
      const head = folder ? await readRecord(folder, THREAD_FILE).catch(() => null) : null;
      return !isRecord(head) || String(head.token ?? '') !== seen;
    },
  };
}
