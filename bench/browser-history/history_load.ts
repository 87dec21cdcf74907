// The page's side of browser_history_load_bench, run by the front end's
// vite-node from the front end's folder:
//
//   history_load.ts prepare <thread.json> <history file>   saves the thread into a new history file
//   history_load.ts load <history file> [loads=5]           times loading that file's index
//
// `load` prints one JSON line: the engine's start-up, the first load and the
// best of the loads after it, in milliseconds, with the turns and events loaded.
import { readFile, writeFile } from 'node:fs/promises';
import { performance } from 'node:perf_hooks';

import { loadSqlite } from '../../frontend/src/history/engine';
import { createHistoryDatabase } from '../../frontend/src/history/historyDatabase';
import type { HistoryIndex } from '../../frontend/src/history/types';
import { memoryFolder, type MemoryDirectory } from '../../frontend/tests/support/memoryDirectory';

const HISTORY_PATH = '.WorkspaceBrain/workspace-history.sqlite';

function counts(index: HistoryIndex) {
  const turns = index.threads.reduce((sum, thread) => sum + thread.turns.length, 0);
  const allEvents = index.threads.flatMap((thread) => thread.turns.flatMap((turn) => turn.rawEvents));
  const observations = allEvents.filter((event) => event.observation).length;
  return { threads: index.threads.length, turns, events: allEvents.length, observations };
}

async function prepare(threadJson: string, out: string): Promise<void> {
  const thread = JSON.parse(await readFile(threadJson, 'utf8'));
  const root = await memoryFolder('copy');
  const db = createHistoryDatabase();
  await db.saveThread(root, { thread });
  const file = (await (await root.getDirectoryHandle('.WorkspaceBrain')).getFileHandle('workspace-history.sqlite')).bytes;
  await writeFile(out, file);
  console.log(JSON.stringify(counts(await db.loadIndex(root))));
}

async function load(file: string, loads: number): Promise<void> {
  const root: MemoryDirectory = await memoryFolder('copy', { [HISTORY_PATH]: new Uint8Array(await readFile(file)) });
  const db = createHistoryDatabase();
  let start = performance.now();
  await loadSqlite();
  const engineMs = performance.now() - start;
  const took: number[] = [];
  let index: HistoryIndex | null = null;
  for (let run = 0; run < Math.max(2, loads); run += 1) {
    start = performance.now();
    index = await db.loadIndex(root);
    took.push(performance.now() - start);
  }
  console.log(JSON.stringify({ engineMs, firstMs: took[0], bestMs: Math.min(...took.slice(1)), ...counts(index!) }));
}

const [mode, ...args] = process.argv.slice(2);
if (mode === 'prepare') await prepare(args[0], args[1]);
else if (mode === 'load') await load(args[0], Number(args[1] ?? 5));
else throw new Error(`unknown mode: ${mode}`);
