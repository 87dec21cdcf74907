// What a turn's records cost the page's feed in chats of several lengths, run by the front end's
// vite-node from the front end's folder:
//
//   npx vite-node ../bench/feed-store/long_chat.ts [--sizes 100,250,500,1000,2000] [--pairs 5] [--turns 20]
//
// Each case plays N turns into one chat through the page's own record handling (the turn's opening
// notice, its feed records: a read, a terminal run streaming its output in eight records, a reply in
// pieces over two rounds; its seal), with a listener that groups the sealed items into blocks as the
// transcript does, then times T more turns the same way. Each pair runs a chat of 10 turns (the
// reference) and then one of each size, so a ratio of 1 is a turn costing what it costs in a short chat.
// One JSON line per case, then min / median / max per size, with the load before and after.
import { loadavg } from 'node:os';
import { performance } from 'node:perf_hooks';

import * as feedStore from '../../frontend/src/feed/feedStore';
import { applyFeedRecord } from '../../frontend/src/turn/hostTurn/feedRecords';
import { resetHostTurnRunsForTests } from '../../frontend/src/turn/hostTurn/hostTurnRuns';
import { handleNotify } from '../../frontend/src/turn/hostTurn/notices';
import { resetLiveSlotsForTests } from '../../frontend/src/turn/liveSlots';
import { setChatYolo } from '../../frontend/src/turn/turnSettings';
import { groupBlocks, sealedForBlocks, type Grouping } from '../../frontend/src/views/chat/transcript/blocks';
import type { FeedItem } from '../../frontend/src/feed/feedItem';

const option = (name: string, fallback: string) => {
  const at = process.argv.indexOf(`--${name}`);
  return at > 0 ? process.argv[at + 1] : fallback;
};
const sizes = option('sizes', '100,250,500,1000,2000').split(',').map(Number);
const pairs = Number(option('pairs', '5'));
const timedTurns = Number(option('turns', '20'));
const REFERENCE = 10;
const chat = 'bench-chat';

const headOf = (turn: number) => ({ threadId: chat, turnId: `t${turn}`, sessionId: `s${turn}`, assistantLiveId: `assistant_t${turn}` });

function records(turn: number): unknown[] {
  const head = headOf(turn);
  const out: unknown[] = [{ ...head, wakeIndex: 1, delta: { kind: 'attempt_start' } }];
  out.push({
    ...head,
    wakeIndex: 1,
    delta: { kind: 'tool_results', events: [{ id: `call_read_${turn}`, name: 'workspace_read_files', status: 'done', result: 'Read src/stages.ts.', args: { paths: ['src/stages.ts'] }, observation: { kind: 'workspace.read_files', summary: 'Read 1 file.' } }] },
  });
  for (let lines = 1; lines <= 8; lines += 1) {
    const stdout = Array.from({ length: lines * 5 }, (_, i) => `line ${i + 1}`).join('\n');
    out.push({
      ...head,
      wakeIndex: 1,
      delta: { kind: 'tool_results', events: [{ id: `call_run_${turn}`, name: 'terminal_run', status: lines === 8 ? 'done' : 'running', args: { command: 'seq 1 40', purpose: 'check' }, observation: { kind: 'terminal.run', stdout } }] },
    });
  }
  out.push({ ...head, wakeIndex: 2, delta: { kind: 'attempt_start' } });
  const reply = `Turn ${turn} done. **Each stage** now adds its index; the reading below shows it.\n\n- one\n- two\n\nAll set for turn ${turn}.`;
  for (let at = 0; at < reply.length; at += 12) out.push({ ...head, wakeIndex: 2, delta: { kind: 'assistant', content: reply.slice(at, at + 12), fragment: true } });
  out.push({ ...head, wakeIndex: 2, delta: { kind: 'assistant', content: reply, fragment: false, reveal: true, ingestClosed: true, revealComplete: true } });
  return out;
}

async function playTurn(turn: number): Promise<void> {
  await handleNotify({ action: 'host_turn_context', body: { ...headOf(turn), text: `Work through turn ${turn}` } });
  for (const record of records(turn)) {
    applyFeedRecord(record);
    await Promise.resolve();
  }
  await handleNotify({ action: 'seal_host_turn', body: { ...headOf(turn), status: 'turn_complete', assistantText: `All set for turn ${turn}.` } });
  await Promise.resolve();
}

/** The transcript's grouping of the sealed items, redone when they change (the run's items read as the transcript reads them, where the store offers them). */
function followAsTranscript(): () => void {
  let grouping: Grouping | null = null;
  const turnItems = (feedStore as unknown as { threadTurnItems?: (thread: string, turn: string) => FeedItem[] }).threadTurnItems;
  return feedStore.subscribeThreadFeed(chat, () => {
    const run = feedStore.threadActiveRun(chat).turnId;
    const sealed = sealedForBlocks(feedStore.sealedThreadFeedItems(chat), run, run && turnItems ? turnItems(chat, run) : undefined);
    grouping = groupBlocks(sealed, grouping);
  }, 'sealed');
}

async function runCase(size: number): Promise<{ size: number; msPerTurn: number; items: number }> {
  feedStore.resetThreadFeedsForTests();
  resetLiveSlotsForTests();
  resetHostTurnRunsForTests();
  setChatYolo(chat, true);
  const stop = followAsTranscript();
  for (let turn = 1; turn <= size; turn += 1) await playTurn(turn);
  const started = performance.now();
  for (let turn = size + 1; turn <= size + timedTurns; turn += 1) await playTurn(turn);
  const msPerTurn = (performance.now() - started) / timedTurns;
  stop();
  return { size, msPerTurn, items: feedStore.threadFeedItems(chat).length };
}

const fixed = (value: number) => Number(value.toFixed(3));
const loadBefore = loadavg()[0];
const ratios = new Map<number, number[]>();
const costs = new Map<number, number[]>();
// One warm-up case, not counted.
await runCase(REFERENCE);
for (let pair = 1; pair <= pairs; pair += 1) {
  for (const size of sizes) {
    const reference = await runCase(REFERENCE);
    const measured = await runCase(size);
    const ratio = measured.msPerTurn / reference.msPerTurn;
    console.log(JSON.stringify({ pair, size, items: measured.items, msPerTurn: fixed(measured.msPerTurn), referenceMsPerTurn: fixed(reference.msPerTurn), ratio: fixed(ratio) }));
    (ratios.get(size) ?? ratios.set(size, []).get(size)!).push(ratio);
    (costs.get(size) ?? costs.set(size, []).get(size)!).push(measured.msPerTurn);
  }
}
const spread = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  return `${fixed(sorted[0])} / ${fixed(sorted[Math.floor(sorted.length / 2)])} / ${fixed(sorted[sorted.length - 1])}`;
};
for (const size of sizes) console.log(`${size} turns: ms a turn ${spread(costs.get(size)!)}; against ${REFERENCE} turns ${spread(ratios.get(size)!)}`);
console.log(`load ${loadBefore.toFixed(1)} before, ${loadavg()[0].toFixed(1)} after`);
