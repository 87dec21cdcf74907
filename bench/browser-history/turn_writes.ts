// A browser-edition turn's cost in chats of several lengths, the page's
// record files against the whole history file it replaced, run by the front
// end's vite-node from the front end's folder:
//
//   vite-node ../bench/browser-history/turn_writes.ts [--sizes 50,500,1000,2000] [--pairs 5] [--rounds 6]
//
// Each case fills a working copy (the tests' in-memory folder, so no browser
// storage is timed) with one chat of N sealed turns (about 3 kB each), opens it
// as a page does (the thread history follower loads the index), then sends one
// turn through the page's chat runtime against a scripted chat completions
// server on 127.0.0.1: R rounds of a file read, then an answer streamed in
// pieces. The turn is timed from the send until it is sealed and the follower's
// save settled, and every byte written to the copy meanwhile is counted, and
// so is the time the history's calls took (each call from its start until it
// settled, summed: the rest of the turn is the model's requests, which carry
// the whole conversation whichever history keeps it). The
// two histories run in turn for each size (record files, whole file, then the
// other way round in the next pair); one JSON line per case, then min /
// median / max per size and history.
import { performance } from 'node:perf_hooks';
import { loadavg } from 'node:os';

import { createHistoryDatabase, type HistoryDatabase } from '../../frontend/src/history/historyDatabase';
import { createRecordStore } from '../../frontend/src/history/recordStore';
import { defaultSettings } from '../../frontend/src/llm/settingsRecord';
import type { LlmSettings } from '../../frontend/src/llm/types';
import { followBrowserThreadHistory } from '../../frontend/src/threads/browserThreadHistory';
import { getThreadState, resetThreadStoreForTests, setThreadState } from '../../frontend/src/threads/threadStore';
import type { AgentWorkspace } from '../../frontend/src/turn/browser/agentTools';
import { createBrowserChatRuntime } from '../../frontend/src/turn/browser/browserChatRuntime';
import { delta, sse, startLocalProvider, type Script } from '../../frontend/tests/llm/client/localProvider';
import { MemoryFile, memoryFolder } from '../../frontend/tests/support/memoryDirectory';

const option = (name: string, fallback: string) => {
  const at = process.argv.indexOf(`--${name}`);
  return at > 0 ? process.argv[at + 1] : fallback;
};
const sizes = option('sizes', '50,500,1000,2000').split(',').map(Number);
const pairs = Number(option('pairs', '5'));
const rounds = Number(option('rounds', '6'));

// Every byte the memory folders' files take.
let written = 0;
const originalWritable = MemoryFile.prototype.createWritable;
MemoryFile.prototype.createWritable = async function (this: MemoryFile, options?: { keepExistingData?: boolean }) {
  const writable = await originalWritable.call(this, options);
  const write = writable.write;
  writable.write = async (data: unknown) => {
    written += ArrayBuffer.isView(data) ? data.byteLength : typeof data === 'string' ? data.length : 0;
    return write(data);
  };
  return writable;
};

const pastTurn = (n: number) => ({
  id: `past-${String(n).padStart(5, '0')}`,
  userMessage: { content: `Question ${n} about the report module` },
  startedAt: new Date(Date.UTC(2026, 0, 1, 0, 0, 0, n * 10)).toISOString(),
  completedAt: new Date(Date.UTC(2026, 0, 1, 0, 0, 0, n * 10 + 5)).toISOString(),
  tokenUsage: { prompt: 1200, completion: 300, total: 1500 },
  model: 'scripted',
  metadata: {},
  rawEvents: [
    { id: `past-${n}:user`, type: 'message', role: 'user', content: `Question ${n} about the report module`, createdAt: '2026-01-01T00:00:00.000Z' },
    { id: `past-${n}:call`, type: 'tool_call', toolCallId: `call_${n}`, name: 'workspace_read_files', args: { paths: ['/src/report.py'] }, createdAt: '2026-01-01T00:00:00.000Z' },
    { id: `past-${n}:result`, type: 'tool_result', toolCallId: `call_${n}`, name: 'workspace_read_files', status: 'done', result: 'def report(items):\n    return len(items)\n'.repeat(30), createdAt: '2026-01-01T00:00:00.000Z' },
    { id: `past-${n}:text`, type: 'message', role: 'assistant', content: `Answer ${n}: the report counts its items. `.repeat(12), createdAt: '2026-01-01T00:00:00.000Z' },
  ],
});

const workspace: AgentWorkspace = {
  readFile: async () => 'def report(items):\n    return len(items)\n'.repeat(30),
  listDir: async () => 'file: src/report.py',
  searchCode: async () => '',
  editFile: async () => 'Edited.',
  executeCommand: async () => '',
  requestCredential: () => {},
};

const server = await startLocalProvider();
const readAnswer = (round: number): Script => ({
  events: [
    delta({ content: `Reading the file for round ${round}. ` }),
    delta({ tool_calls: [{ index: 0, id: `call_r${round}`, type: 'function', function: { name: 'workspace_read_files', arguments: JSON.stringify({ paths: ['/src/report.py'] }) } }] }),
    sse({ choices: [{ delta: {}, finish_reason: 'tool_calls' }] }),
  ],
});
const finalAnswer: Script = { events: [...Array.from({ length: 40 }, (_, i) => delta({ content: `Piece ${i} of the answer. ` })), sse({ choices: [{ delta: {}, finish_reason: 'stop' }] })] };

/** The history with the time of each of its calls added to `historyMs`. */
let historyMs = 0;
function timed(history: HistoryDatabase): HistoryDatabase {
  const out = { ...history } as Record<string, unknown>;
  for (const [name, method] of Object.entries(history)) {
    if (typeof method !== 'function') continue;
    out[name] = async (...args: unknown[]) => {
      const start = performance.now();
      try {
        return await (method as (...a: unknown[]) => Promise<unknown>)(...args);
      } finally {
        historyMs += performance.now() - start;
      }
    };
  }
  return out as unknown as HistoryDatabase;
}

let cases = 0;
async function oneCase(kind: 'records' | 'whole', size: number) {
  cases += 1;
  const lane = `bench${cases}`;
  const make = (): HistoryDatabase => (kind === 'records' ? createRecordStore({ legacy: createHistoryDatabase() }) : createHistoryDatabase());
  const copy = await memoryFolder(`bench-copy-${cases}`);
  const chatId = 'long-chat';
  await make().saveThread(copy, { thread: { id: chatId, title: 'A long chat', createdAt: '2026-01-01T00:00:00.000Z', turns: Array.from({ length: size }, (_, n) => pastTurn(n)) } });
  // The page opens the folder: its history loads the chat.
  resetThreadStoreForTests();
  const history = Promise.resolve(timed(make()));
  const follower = followBrowserThreadHistory(copy, { history });
  await follower.settled();
  setThreadState((s) => ({ ...s, activeThread: s.threads.find((thread) => thread.id === chatId)!, activeThreadId: chatId }), { immediate: true });
  const settings = (): LlmSettings => {
    const entry = { id: 'local', label: 'Local', endpoint: `${server.base}/${lane}/v1/chat/completions`, modelsEndpoint: '', apiKey: '', model: 'scripted' };
    return { ...defaultSettings(), provider: 'openai_compatible', model: 'scripted', customProvider: entry, customProviders: [entry] };
  };
  const chat = createBrowserChatRuntime({ settings, workspace: () => workspace, projectName: () => 'bench', isYolo: () => true, home: () => ({ copy, isOpen: () => true }) }, { history });
  server.script(lane, ...Array.from({ length: rounds - 1 }, (_, round) => readAnswer(round + 1)), finalAnswer);
  written = 0;
  historyMs = 0;
  const start = performance.now();
  await chat.sendMessage({ chatId, text: 'Read the report module a few times and sum it up', images: [] });
  await follower.settled();
  const ms = performance.now() - start;
  const bytes = written;
  const inHistory = historyMs;
  follower.stop();
  const turns = getThreadState().threads.find((thread) => thread.id === chatId)?.turns?.length ?? 0;
  if (turns !== size + 1) throw new Error(`the chat holds ${turns} turns, not ${size + 1}`);
  return { kind, size, rounds, ms: Math.round(ms * 10) / 10, historyMs: Math.round(inHistory * 10) / 10, bytes };
}

const results: Awaited<ReturnType<typeof oneCase>>[] = [];
const loadBefore = loadavg()[0];
// A first case of each kind warms the engines up; it is not counted.
await oneCase('records', 10);
await oneCase('whole', 10);
for (let pair = 0; pair < pairs; pair += 1) {
  for (const size of sizes) {
    const order: ('records' | 'whole')[] = pair % 2 === 0 ? ['records', 'whole'] : ['whole', 'records'];
    for (const kind of order) {
      const result = await oneCase(kind, size);
      results.push(result);
      console.log(JSON.stringify({ pair, ...result }));
    }
  }
}
const loadAfter = loadavg()[0];
await server.close();

const stats = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  return { min: sorted[0], median: sorted[Math.floor(sorted.length / 2)], max: sorted[sorted.length - 1] };
};
console.log(`load average (1 min) ${loadBefore.toFixed(1)} before, ${loadAfter.toFixed(1)} after; ${pairs} pairs, ${rounds} rounds per turn`);
console.log('| chat turns | history | turn ms min / median / max | of it in the history\'s calls, ms | bytes written by the turn (median) | per round | ratio whole/records of the history\'s time, median of pairs |');
console.log('|---|---|---|---|---|---|---|');
for (const size of sizes) {
  const of = (kind: string) => results.filter((result) => result.size === size && result.kind === kind);
  const ratios = of('whole').map((whole, index) => whole.historyMs / of('records')[index].historyMs);
  for (const kind of ['records', 'whole']) {
    const ms = stats(of(kind).map((result) => result.ms));
    const bytes = stats(of(kind).map((result) => result.bytes)).median;
    const inHistory = stats(of(kind).map((result) => result.historyMs));
    const ratio = kind === 'whole' ? stats(ratios).median.toFixed(1) : '';
    console.log(`| ${size} | ${kind === 'records' ? 'record files' : 'whole file'} | ${ms.min} / ${ms.median} / ${ms.max} | ${inHistory.min} / ${inHistory.median} / ${inHistory.max} | ${bytes.toLocaleString('en')} | ${Math.round(bytes / rounds).toLocaleString('en')} | ${ratio} |`);
  }
}
// The pages' channels stay open for as long as the page; the bench's page ends here.
process.exit(0);
