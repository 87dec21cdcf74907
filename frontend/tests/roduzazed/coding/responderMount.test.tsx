import { act } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { metaOf } from '../../../src/feed/feedItem';
import { resetThreadFeedsForTests, threadFeedItems } from '../../../src/feed/feedStore';
import { RoduzazedCodingResponder } from '../../../src/roduzazed/coding/RoduzazedCodingResponder';
import { resetJobBindingsForTests, settledJobs } from '../../../src/roduzazed/coding/jobBindings';
import { resetPausedCardsForTests } from '../../../src/roduzazed/coding/pausedCards';
import { threadPrepStep } from '../../../src/roduzazed/coding/prepSteps';
import { resetWakeFeedForTests } from '../../../src/roduzazed/coding/wakeFeed';
import { handleNotify } from '../../../src/turn/hostTurn/notices';
import { installScriptedShell, settle, type ScriptedShell } from '../../support/scriptedShell';
import { testRoot } from '../../support/testRoot';
import { wakeSealItem } from '../../support/roduzazedFeed';
import { coreBeginPrep, coreRelease, coreReport, coreSeated } from '../../support/roduzazedTable';
import { designerFinished, designerStarted, liteFinished, liteInterject } from '../../support/liteDesignerEvents';
import { coreTable } from '../../support/roduzazedTable';

let shell: ScriptedShell | null = null;
const page = testRoot({
  after() {
    shell?.uninstall();
    shell = null;
  },
});

beforeEach(() => {
  resetThreadFeedsForTests();
  resetJobBindingsForTests();
  resetWakeFeedForTests();
  resetPausedCardsForTests();
});

async function mount() {
  shell = installScriptedShell({ vantor_host_turn_reply: () => null, vantor_roduzazed_coding_ready: () => null, vantor_host_chat_turn_stop: () => true });
  await act(async () => {
    page.root.render(<RoduzazedCodingResponder />);
    await settle();
  });
  return shell;
}

const emit = async (event: string, payload: unknown, target: string | null = null) => {
  await act(async () => {
    shell!.emit(event, payload, target);
    await settle();
  });
};

const replies = () => shell!.calls.filter((call) => call.cmd === 'vantor_host_turn_reply').map((call) => call.args.request as { requestId: string; payload: Record<string, unknown> });

describe('the mounted coding responder', () => {
  it('tells the core it is ready once it hears its events, and stops hearing them when it goes', async () => {
    await mount();
    expect(shell!.calls.filter((call) => call.cmd === 'vantor_roduzazed_coding_ready').map((call) => call.args)).toEqual([{ request: { ready: true, workspaceRoot: '' } }]);
    for (const name of ['vantor://host-turn-request', 'vantor://roduzazed-feed', 'vantor://designer-finished']) expect(shell!.listenerCount(name)).toBe(1);
    // The responder's own and the job list's, which it keeps up to date.
    expect(shell!.listenerCount('vantor://roduzazed-finished')).toBe(2);
    await act(async () => page.root.render(<></>));
    for (const name of ['vantor://roduzazed-feed', 'vantor://roduzazed-finished']) expect(shell!.listenerCount(name)).toBe(0);
  });

  it('a seated job is attached, fed, and finished through the core\u2019s events', async () => {
    await mount();
    await act(async () => {
      await handleNotify({ action: 'roduzazed_seated', body: coreSeated({ jobId: 'j1', threadId: 'a1', threadIdB: 'b1', rootPath: '/p' }) });
    });
    await emit('vantor://host-turn-request', { requestId: 'q1', action: 'attach', windowLabel: 'main', body: { jobId: 'j1', outcomeIntent: 'Ship', runOwner: 'vantor_host', rootPath: '/p' } }, 'main');
    expect(replies()[0]).toMatchObject({ requestId: 'q1', payload: { ok: true, threadId: 'a1', threadIdB: 'b1' } });
    await act(async () => {
      await handleNotify({ action: 'begin_prep', body: coreBeginPrep({ jobId: 'j1', threadId: 'a1' }), windowLabel: 'main' });
    });
    expect(threadPrepStep('a1', 'planning')?.phase).toBe('running');
    await emit('vantor://roduzazed-feed', wakeSealItem({ threadId: 'a1', content: 'Go.' }), 'main');
    expect(threadFeedItems('a1').find((item) => item.id === 'w1')?.content).toBe('Go.');
    expect(threadPrepStep('a1', 'planning')?.phase).toBe('done');
    await act(async () => {
      await handleNotify({ action: 'prep_activity', body: { threadId: 'a1', kind: 'build_check', phase: 'running' } });
    });
    expect(threadPrepStep('a1', 'build_check')?.label).toBe('Running build check');
    await act(async () => {
      await handleNotify({ action: 'release', body: coreRelease('j1', { status: 'done' }), windowLabel: 'elsewhere' });
    });
    expect(settledJobs.has('j1')).toBe(false);
    await emit('vantor://roduzazed-finished', coreReport({ jobId: 'j1', status: 'done', summary: 'Shipped.', windowLabel: 'main' }));
    const card = threadFeedItems('a1').find((item) => item.id === 'a1:roduzazed-session:j1:bookend');
    expect(card?.content).toBe('Shipped.');
    expect(settledJobs.has('j1')).toBe(true);
  });

  it('after a restart, a job the core still holds as paused gets its paused card back in its chat', async () => {
    shell = installScriptedShell({
      vantor_roduzazed_coding_ready: () => null,
      vantor_roduzazed_snapshot: () => coreTable([{ id: 'j5', status: 'paused', threadId: 'a5', threadIdB: 'b5', outcomeIntent: 'Rename', hasSeal: true, summary: 'Paused by you.' }]),
    });
    await act(async () => {
      page.root.render(<RoduzazedCodingResponder />);
      await settle();
    });
    // The job list answers on its own time; the card follows its answer.
    await vi.waitFor(() =>
      expect(threadFeedItems('a5').map((item) => [item.id, (item.payload as Record<string, unknown>).status, item.content])).toEqual([
        ['a5:roduzazed-session:j5:bookend', 'paused', 'Paused by you.'],
      ]),
    );
  });

  it('Lite and designer events write their cards and the interjections', async () => {
    await mount();
    await emit('vantor://roduzazed-lite-interject', liteInterject({ note: 'Use red' }));
    await emit('vantor://roduzazed-lite-interject', liteInterject({ phase: 'reply', note: 'Use red', speech: 'Switching to red.' }));
    await emit('vantor://roduzazed-lite-interject', liteInterject({ phase: 'reply', turnId: 'lite-interject-2', note: 'Use blue', error: 'The model did not answer.' }));
    await emit(
      'vantor://roduzazed-lite-finished',
      liteFinished({ status: 'blocked', blocker: 'No key', usage: { promptTokens: 3, completionTokens: 1, totalTokens: 4, cachedTokens: 0, wakeCount: 1, cost: 0 } }),
    );
    await emit('vantor://designer-started', designerStarted({ briefing: 'A calm palette', outcomeIntent: 'A calm palette' }));
    await emit('vantor://designer-finished', designerFinished({ summary: 'Signed off.', designSystemMd: '# Palette' }));
    // Payloads under keys these records do not write draw nothing: a designer's blocker, a Lite seal, an
    // interjection's text under another name, a start without its kind.
    await emit('vantor://designer-finished', { ...designerFinished({ jobId: 'd2', summary: '' }), blocker: 'No folder' });
    await emit('vantor://roduzazed-lite-finished', { ...liteFinished({ jobId: 'l2', status: 'paused' }), hasSeal: true });
    await emit('vantor://roduzazed-lite-interject', { ...liteInterject({ turnId: 'lite-interject-3' }), text: 'Use green' });
    const { kind: _kind, ...unkinded } = designerStarted({ jobId: 'd3', briefing: 'Loud' });
    await emit('vantor://designer-started', unkinded);
    expect(threadFeedItems('c1').map((item) => [item.id, item.type, item.content])).toEqual([
      ['lite-interject-1:user', 'user', 'Use red'],
      ['lite-interject-1:interject', 'text', 'Switching to red.'],
      ['c1:roduzazed-session:l1:bookend', 'system', 'No key'],
    ]);
    expect(metaOf(threadFeedItems('c1')[0])).toEqual({ liteInterject: true });
    expect(metaOf(threadFeedItems('c1')[1])).toMatchObject({ actor: 'roduzazed', liteInterject: true, streaming: false });
    expect(threadFeedItems('c1')[2].payload).toMatchObject({ jobKind: 'lite', status: 'blocked', usage: { wake_count: 1, total_tokens: 4 } });
    expect(threadFeedItems('c2').map((item) => [item.id, (item.payload as Record<string, unknown>).status, item.content])).toEqual([
      ['c2:roduzazed-session:d1:start', 'started', 'A calm palette'],
      ['c2:roduzazed-session:d1:bookend', 'done', 'Signed off.\n\n---\n\n# Palette'],
    ]);
    expect(threadFeedItems('c2')[0].payload).toMatchObject({ jobKind: 'design', briefing: 'A calm palette', summary: 'A calm palette' });
  });
});
