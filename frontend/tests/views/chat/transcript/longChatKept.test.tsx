// What the window keeps of a long chat: while the reader stays at the chat's end, the page holds its newest
// turns only (the same number of items and elements after 30 turns as after 120), the row above them counts
// every earlier block, and paging up brings every earlier turn back from the desktop's store, drawn as a
// chat that never let go of them draws it. The same holds after a reload, and a turn played after the reader
// paged back lets nothing go until the chat is opened again.
import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';

import { hydrateThreadFeed, resetThreadFeedsForTests, threadFeedItems, type FeedItem } from '../../../../src/feed/feedStore';
import { applyFeedRecord } from '../../../../src/turn/hostTurn/feedRecords';
import { handleNotify } from '../../../../src/turn/hostTurn/notices';
import { setChatYolo } from '../../../../src/turn/turnSettings';
import { ThreadFeedView } from '../../../../src/views/chat/transcript/ThreadFeedView';
import { keepHostTurnStage } from '../../../support/hostTurnStage';
import { testRoot } from '../../../support/testRoot';
import { coreSeal } from '../../../support/hostTurnSeals';

// The markdown renderer is a part the page loads on demand; until it arrives a reply's text shows as it
// is. On a busy machine it arrives some turns into the chat: here it arrives when a test lets it, after
// the chat's first turns, and what the page holds is counted of replies the renderer draws.
const renderer = vi.hoisted(() => {
  let arrive = () => {};
  const arrived = new Promise<void>((resolve) => {
    arrive = resolve;
  });
  return { arrived, arrive: () => arrive() };
});
vi.mock('../../../../src/views/chat/transcript/MarkdownRenderer', async (original) => {
  await renderer.arrived;
  return original();
});

const chat = 'long-kept';
const stage = keepHostTurnStage(chat);
const page = testRoot();

const headOf = (turn: number) => ({ threadId: chat, turnId: `t${turn}`, sessionId: `s${turn}`, assistantLiveId: `assistant_t${turn}` });

function turnRecords(turn: number): unknown[] {
  const head = headOf(turn);
  const reply = `Turn ${turn} done. **Each stage** now adds its index.\n\n\`\`\`ts\nconst v = stage(${turn});\n\`\`\``;
  return [
    { ...head, wakeIndex: 1, delta: { kind: 'attempt_start' } },
    {
      ...head,
      wakeIndex: 1,
      delta: {
        kind: 'tool_results',
        events: [
          {
            id: `call_run_${turn}`,
            name: 'terminal_run',
            status: 'done',
            args: { command: `seq 1 3; echo turn-${turn}`, purpose: 'check' },
            result: 'exit 0',
            observation: { kind: 'terminal.run', stdout: `1\n2\n3\nturn-${turn}`, exitCode: 0 },
          },
        ],
      },
    },
    { ...head, wakeIndex: 2, delta: { kind: 'attempt_start' } },
    { ...head, wakeIndex: 2, delta: { kind: 'assistant', content: reply, fragment: false, reveal: true, ingestClosed: true, revealComplete: true } },
  ];
}

/** The chat as the desktop's store keeps it: every item a turn left, in the order they came. */
const stored = new Map<string, FeedItem>();
const keepStored = () => {
  for (const item of threadFeedItems(chat)) stored.set(item.id, item);
};

async function playTurn(turn: number) {
  await act(async () => {
    await handleNotify({ action: 'host_turn_context', body: { ...headOf(turn), text: `Work through turn ${turn}` } });
  });
  for (const record of turnRecords(turn)) {
    await act(async () => {
      applyFeedRecord(record);
      await Promise.resolve();
    });
  }
  await act(async () => {
    await handleNotify({ action: 'seal_host_turn', body: coreSeal({ ...headOf(turn), status: 'turn_complete', assistantText: `Turn ${turn} done.` }) });
  });
  keepStored();
}

const loadEarlierButton = () => page.container.querySelector<HTMLButtonElement>('.feed-load-earlier button');
const label = () => loadEarlierButton()?.textContent ?? '';
const drawnTurns = () => Array.from((page.container.textContent ?? '').matchAll(/Work through turn (\d+)/g), (match) => Number(match[1]));
const content = () => page.container.querySelector('.thread-feed-content')?.innerHTML ?? '';

async function pageBackToTheStart() {
  for (let pages = 0; loadEarlierButton(); pages += 1) {
    expect(pages).toBeLessThan(100);
    await act(async () => {
      loadEarlierButton()!.click();
      await new Promise((resolve) => setTimeout(resolve, 200));
    });
  }
}

/** Lets the markdown renderer arrive and waits until it draws the replies (at once when it is already there). */
async function letTheRendererArrive() {
  renderer.arrive();
  while (!page.container.querySelector('[data-testid="assistant-block"] .chat-code-block')) {
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 20));
    });
  }
}

async function render(id = chat) {
  await act(async () => page.root.render(<ThreadFeedView key={id} chatId={id} root="/work/folder" />));
}

/** The chat drawn as a page that never let go of a turn draws it: every stored item hydrated at once. */
async function drawEveryStoredTurn() {
  await act(async () => page.root.render(<></>));
  resetThreadFeedsForTests();
  hydrateThreadFeed(chat, Array.from(stored.values()));
  await render();
}

describe('a long chat kept in the window', () => {
  it('holds its newest turns while the reader is at the end, and brings every earlier one back on paging up', { timeout: 240000 }, async () => {
    stored.clear();
    setChatYolo(chat, true);
    stage.shell.handle('vantor_desktop_brain_load_feed', (args) => (args.threadId === chat ? Array.from(stored.values()) : []));
    await render();
    const items = new Map<number, number>();
    const elements = new Map<number, number>();
    let most = { early: 0, late: 0 };
    for (let turn = 1; turn <= 120; turn += 1) {
      await playTurn(turn);
      if (turn === 2) await letTheRendererArrive();
      const held = threadFeedItems(chat).length;
      if (turn <= 30) most.early = Math.max(most.early, held);
      else most.late = Math.max(most.late, held);
      if (turn === 30 || turn === 120) {
        items.set(turn, held);
        elements.set(turn, page.container.querySelectorAll('*').length);
        // Two blocks a turn (the message, the reply with its card), the newest 13 drawn.
        expect(label()).toBe(`Load 13 earlier (${2 * turn - 13} hidden)`);
      }
    }
    // What the page holds is the same however long the chat: a 120-turn chat never more than a 30-turn one.
    expect(most.late).toBeLessThanOrEqual(most.early);
    expect(items.get(120)).toBeLessThan(30 * 3);
    expect(elements.get(120)).toBe(elements.get(30));
    // The newest 13 blocks: the last six turns whole and the reply of the one before.
    expect(drawnTurns()).toEqual(Array.from({ length: 6 }, (_, i) => 115 + i));
    expect(stage.shell.calls.some((call) => call.cmd === 'vantor_desktop_brain_load_feed')).toBe(false);

    // Paging up brings the earlier turns back from the store, in their order, each once.
    await pageBackToTheStart();
    expect(stage.shell.calls.some((call) => call.cmd === 'vantor_desktop_brain_load_feed')).toBe(true);
    expect(drawnTurns()).toEqual(Array.from({ length: 120 }, (_, i) => i + 1));
    expect(page.container.textContent).toContain('Turn 1 done.');
    expect(threadFeedItems(chat).length).toBe(stored.size);
    const paged = content();

    // Drawn as a chat that never let go of a turn (a page without the desktop's store keeps every turn).
    stage.shell.uninstall();
    await drawEveryStoredTurn();
    await pageBackToTheStart();
    expect(content()).toBe(paged);
  });

  it('lets go again after a reload, and keeps what the reader paged back to while a turn is played', { timeout: 240000 }, async () => {
    stored.clear();
    setChatYolo(chat, true);
    stage.shell.handle('vantor_desktop_brain_load_feed', (args) => (args.threadId === chat ? Array.from(stored.values()) : []));
    await render();
    for (let turn = 1; turn <= 60; turn += 1) {
      await playTurn(turn);
      if (turn === 2) await letTheRendererArrive();
    }
    const held = threadFeedItems(chat).length;

    // The reload: a new page loads the whole chat from the store and lets its earlier turns go again.
    await act(async () => page.root.render(<></>));
    resetThreadFeedsForTests();
    hydrateThreadFeed(chat, Array.from(stored.values()));
    await render();
    expect(label()).toBe(`Load 13 earlier (${2 * 60 - 13} hidden)`);
    expect(threadFeedItems(chat).length).toBeLessThanOrEqual(held);
    await playTurn(61);
    expect(label()).toBe(`Load 13 earlier (${2 * 61 - 13} hidden)`);
    expect(drawnTurns()).toEqual(Array.from({ length: 6 }, (_, i) => 56 + i));

    // Paged back to the start, a new turn lets nothing go: the page holds every turn, and the new turn's two
    // blocks push the first turn's above the drawn ones.
    await pageBackToTheStart();
    await playTurn(62);
    expect(label()).toBe('Load 2 earlier (2 hidden)');
    expect(drawnTurns()).toEqual(Array.from({ length: 61 }, (_, i) => i + 2));
    expect(threadFeedItems(chat).length).toBe(stored.size);

    // Another chat and back: the transcript draws the newest again and lets the earlier turns go at the next turn.
    await render('another-chat');
    await render();
    await playTurn(63);
    expect(label()).toBe(`Load 13 earlier (${2 * 63 - 13} hidden)`);
    expect(threadFeedItems(chat).length).toBeLessThanOrEqual(held);
  });

  // The core names each round's reply apart ("<turn>:wake:<round>:assistant"): a round that only calls
  // tools opens a pending reply that never gets text, and the seal names the last round's reply.
  const roundReply = (turn: number, round: number) => `t${turn}:wake:${round}:assistant`;
  async function playToolRoundsTurn(turn: number) {
    const head = (round: number) => ({ ...headOf(turn), assistantLiveId: roundReply(turn, round) });
    await act(async () => {
      await handleNotify({ action: 'host_turn_context', body: { ...head(1), text: `Work through turn ${turn}` } });
    });
    const [start, tools, , reply] = turnRecords(turn) as Record<string, unknown>[];
    for (const record of [
      { ...start, ...head(1) },
      { ...tools, ...head(1) },
      { ...head(2), wakeIndex: 2, delta: { kind: 'attempt_start' } },
      { ...head(2), wakeIndex: 2, delta: { kind: 'tool_results', events: [{ id: `call_edit_${turn}`, name: 'files_make_edits', status: 'done', args: { edits: [] }, result: 'applied' }] } },
      { ...head(3), wakeIndex: 3, delta: { kind: 'attempt_start' } },
      { ...reply, ...head(3), wakeIndex: 3 },
    ]) {
      await act(async () => {
        applyFeedRecord(record);
        await Promise.resolve();
      });
    }
    await act(async () => {
      await handleNotify({ action: 'seal_host_turn', body: coreSeal({ ...head(3), status: 'turn_complete', assistantText: `Turn ${turn} done.` }) });
    });
    keepStored();
  }

  it('lets go of earlier turns whose rounds each opened a reply, the tool rounds\' left empty', { timeout: 240000 }, async () => {
    stored.clear();
    setChatYolo(chat, true);
    stage.shell.handle('vantor_desktop_brain_load_feed', (args) => (args.threadId === chat ? Array.from(stored.values()) : []));
    await render();
    let early = 0;
    for (let turn = 1; turn <= 80; turn += 1) {
      await playToolRoundsTurn(turn);
      if (turn === 2) await letTheRendererArrive();
      if (turn <= 30) early = Math.max(early, threadFeedItems(chat).length);
    }
    // No reply of a sealed turn is left streaming, and the page holds no more after 80 turns than after 30.
    expect(threadFeedItems(chat).filter((item) => item.metadata?.pending === true || item.metadata?.streaming === true)).toEqual([]);
    expect(threadFeedItems(chat).length).toBeLessThanOrEqual(early);
    expect(label()).toBe(`Load 13 earlier (${2 * 80 - 13} hidden)`);
    expect(drawnTurns()).toEqual(Array.from({ length: 6 }, (_, i) => 75 + i));
    const live = content();

    // Paging up brings every turn back, drawn as a page that never let go draws them.
    await pageBackToTheStart();
    expect(drawnTurns()).toEqual(Array.from({ length: 80 }, (_, i) => i + 1));
    const paged = content();
    stage.shell.uninstall();
    await drawEveryStoredTurn();
    expect(content()).toBe(live);
    await pageBackToTheStart();
    expect(content()).toBe(paged);
  });
});
