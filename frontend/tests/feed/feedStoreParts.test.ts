// @vitest-environment node
// The feed's two parts (sealed and live) and a turn's items stay what the whole feed gives, in its order,
// after any mix of the changes a chat's turns make: items appended and replaced, items sealing, tool starts
// retired, items removed from the middle and moved to the end, the run changing, cards put at the end, loads;
// and the transcript's blocks regrouped from each sealed list are the blocks grouped afresh.
import { beforeEach, describe, expect, it } from 'vitest';

import {
  hydrateThreadFeed,
  isLiveItem,
  liveThreadFeedItems,
  moveThreadFeedItemToEnd,
  removeThreadFeedItems,
  resetThreadFeedsForTests,
  sealedThreadFeedItems,
  setThreadActiveRun,
  settleTurnTools,
  threadActiveRun,
  threadFeedItems,
  threadTurnItems,
  upsertArchitectureCard,
  upsertThreadFeedItem,
  type FeedItem,
} from '../../src/feed/feedStore';
import { groupBlocks, type Grouping } from '../../src/views/chat/transcript/blocks';

const chat = 'parts';

/** A small seeded generator, so a failing mix can be played again. */
function generator(seed: number) {
  let state = seed >>> 0;
  return (below: number) => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state % below;
  };
}

let grouping: Grouping | null = null;

function expectConsistent(order: readonly string[], step: string) {
  const all = threadFeedItems(chat);
  grouping = groupBlocks(sealedThreadFeedItems(chat), grouping);
  expect(grouping.blocks, step).toEqual(groupBlocks(sealedThreadFeedItems(chat)).blocks);
  const run = threadActiveRun(chat).turnId;
  expect(all.map((item) => item.id), step).toEqual(order);
  expect(sealedThreadFeedItems(chat), step).toEqual(all.filter((item) => !isLiveItem(item, run)));
  expect(liveThreadFeedItems(chat), step).toEqual(all.filter((item) => isLiveItem(item, run)));
  for (const turn of new Set(all.map((item) => String(item.turnId ?? '')))) {
    expect(threadTurnItems(chat, turn).map((item) => item.id), step).toEqual(all.filter((item) => String(item.turnId ?? '') === turn).map((item) => item.id));
  }
}

describe('the parts of a chat’s feed', () => {
  beforeEach(() => {
    resetThreadFeedsForTests();
    grouping = null;
  });

  it.each([1, 2, 3, 4, 5, 6, 7, 8])('match the whole feed after a mix of a chat’s changes (mix %i)', (seed) => {
    const next = generator(seed);
    // A loaded chat of earlier turns, then turns that run.
    const loaded: FeedItem[] = [];
    for (let turn = 1; turn <= 6; turn += 1) {
      const turnId = `old${turn}`;
      loaded.push({ id: `${turnId}:user`, type: 'user', role: 'user', content: 'ask', turnId });
      loaded.push({ id: `${turnId}:tool`, type: 'tool', role: 'assistant', name: 'terminal_run', status: 'done', turnId, metadata: { turnCompletedAt: 'then' } });
      loaded.push({ id: `${turnId}:reply`, type: 'text', role: 'assistant', content: 'done', turnId, metadata: { turnCompletedAt: 'then' } });
    }
    hydrateThreadFeed(chat, loaded);
    const order = loaded.map((item) => item.id);
    expectConsistent(order, 'loaded');
    let turn = 0;
    let turnId = '';
    let made = 0;
    for (let step = 0; step < 300; step += 1) {
      const choice = next(10);
      const label = `step ${step}, choice ${choice}`;
      if (choice === 0 || !turnId) {
        turn += 1;
        turnId = `t${turn}`;
        upsertThreadFeedItem(chat, { id: `${turnId}:user`, type: 'user', role: 'user', content: `ask ${turn}` }, { turnId });
        order.push(`${turnId}:user`);
        setThreadActiveRun(chat, turnId, 'm');
      } else if (choice <= 3) {
        // A new item of the running turn, or a change to one already there (any turn's).
        const known = order.filter((id) => !id.endsWith(':card'));
        const fresh = next(2) === 0 || known.length === 0;
        const id = fresh ? `${turnId}:item${(made += 1)}` : known[next(known.length)];
        const owner = fresh ? turnId : String(threadFeedItems(chat).find((item) => item.id === id)?.turnId ?? '');
        const tool = next(2) === 0;
        upsertThreadFeedItem(
          chat,
          tool
            ? { id, type: 'tool', role: 'assistant', name: 'terminal_run', status: next(3) === 0 ? 'done' : 'running', result: `r${step}` }
            : { id, type: 'text', role: 'assistant', content: `text ${step}`, metadata: next(4) === 0 ? { turnCompletedAt: `at ${step}` } : {} },
          { turnId: owner },
        );
        if (!order.includes(id)) order.push(id);
      } else if (choice === 4 && order.length > 2) {
        const ids = [order[next(order.length)], order[next(order.length)]];
        removeThreadFeedItems(chat, ids);
        for (const id of new Set(ids)) order.splice(order.indexOf(id), 1);
      } else if (choice === 5 && order.length > 1) {
        const id = order[next(order.length)];
        moveThreadFeedItemToEnd(chat, id);
        order.splice(order.indexOf(id), 1);
        order.push(id);
      } else if (choice === 6) {
        // The run changes: to an earlier turn, to none, back to the running one.
        const pick = next(3);
        setThreadActiveRun(chat, pick === 0 ? `t${1 + next(turn)}` : pick === 1 ? '' : turnId, 'm');
      } else if (choice === 7) {
        settleTurnTools(chat, turnId, { status: 'done' });
        for (const item of threadFeedItems(chat)) if (item.turnId === turnId) upsertThreadFeedItem(chat, { id: item.id, metadata: { turnCompletedAt: `at ${step}` } } as FeedItem, { turnId });
      } else if (choice === 8) {
        const id = `card${next(3)}:card`;
        upsertArchitectureCard({ id, kind: 'note', threadId: chat, content: `card ${step}`, atEnd: true });
        if (order.includes(id)) order.splice(order.indexOf(id), 1);
        order.push(id);
      } else {
        // A stream-started tool of the turn, retired when its call's result comes.
        const call = `call${(made += 1)}`;
        upsertThreadFeedItem(chat, { id: `stream-tool-${call}`, type: 'tool', role: 'assistant', name: 'terminal_run', status: 'running', metadata: { streamedToolStart: true, providerToolCallId: call } }, { turnId });
        upsertThreadFeedItem(chat, { id: call, type: 'tool', role: 'assistant', name: 'terminal_run', status: 'done', metadata: { providerToolCallId: call } }, { turnId });
        order.push(call);
      }
      expectConsistent(order, label);
    }
  });
});
