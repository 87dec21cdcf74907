import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import type { RoduzazedSessionCard } from '../../../../src/core/pageRecords.generated';
import { resetThreadFeedsForTests, threadFeedItems, type FeedItem } from '../../../../src/feed/feedStore';
import { appendPrepStep } from '../../../../src/roduzazed/coding/prepSteps';
import { writeSessionCard } from '../../../../src/roduzazed/coding/sessionCards';
import { normaliseRoduzazedJob, type RoduzazedJob } from '../../../../src/roduzazed/jobRecord';
import { groupBlocks, isStartedSessionBlock } from '../../../../src/views/chat/transcript/blocks';
import { SystemMessage } from '../../../../src/views/chat/transcript/BlockViews';
import { PrepPills } from '../../../../src/views/chat/transcript/roduzazed/PrepPills';
import { SessionCard } from '../../../../src/views/chat/transcript/roduzazed/SessionCard';
import { prepPills, stepChips } from '../../../../src/views/chat/transcript/roduzazed/prepPills';
import { FULL_FOOTER, LITE_FOOTER, newestCardStatus, sessionCardModel } from '../../../../src/views/chat/transcript/roduzazed/sessionCardView';
import { roduzazedJobStore } from '../../../../src/roduzazed/jobStore';
import { installScriptedShell, settle } from '../../../support/scriptedShell';
import { testRoot } from '../../../support/testRoot';
import { coreJob, coreTable, type JobEntryFields } from '../../../support/roduzazedTable';

const job = (fields: JobEntryFields): RoduzazedJob => normaliseRoduzazedJob(coreJob({ id: 'j1', threadId: 'th', ...fields }))!;
/** A card of job j1 in chat th as the core and the window write it, with the fields given. */
const card = (fields: Partial<RoduzazedSessionCard>): RoduzazedSessionCard => ({ status: 'started', summary: '', jobId: 'j1', threadId: 'th', hasSeal: false, ...fields });

describe('what a session card shows', () => {
  it.each<[string, Partial<RoduzazedSessionCard>, Partial<ReturnType<typeof sessionCardModel>>]>([
    ['a start', { status: 'started', outcomeIntent: 'Ship it' }, { form: 'start', word: 'WORKING', title: '', outcome: 'Ship it', footer: FULL_FOOTER }],
    ['a resume', { status: 'resumed' }, { form: 'divider' }],
    ['a pause with its summary', { status: 'paused', summary: 'Paused. Quorvex disconnected.' }, { word: 'PAUSED', title: 'Paused. Quorvex disconnected.' }],
    ['a pause without one', { status: 'paused' }, { word: 'PAUSED', title: 'Roduzazed paused.' }],
    ['a running bookend', { status: 'running' }, { word: 'WORKING', title: '' }],
    ['a cancelling bookend', { status: 'cancelling' }, { word: 'WORKING' }],
    ['a failure', { status: 'failed', summary: 'No build' }, { word: 'FAILED', title: 'Roduzazed run failed.' }],
    ['a block', { status: 'blocked' }, { word: 'BLOCKED', title: 'Roduzazed blocked.' }],
    ['a finish', { status: 'done' }, { word: 'COMPLETED', title: 'Task complete.' }],
    ['a cancel', { status: 'cancelled' }, { word: 'CANCELLED', title: 'Roduzazed run cancelled.' }],
    ['a Lite start', { status: 'started', jobKind: 'lite', briefing: 'Make it blue' }, { lite: true, briefing: 'Make it blue', footer: LITE_FOOTER, canEditBriefing: false }],
    ['an end with usage', { status: 'done', usage: { prompt_tokens: 1500, completion_tokens: 20, cached_tokens: 0, total_tokens: 1520, wake_count: 1 } }, { usageLine: expect.stringContaining('tokens') as unknown as string }],
  ])('%s', (_name, session, expected) => {
    expect(sessionCardModel(card(session), null, null)).toMatchObject(expected);
  });

  it.each<[string, RoduzazedJob | null, boolean]>([
    ['the card alone (paused, with a thread)', null, true],
    ['a job the window knows as paused', job({ status: 'paused' }), true],
    ['a job that runs again', job({ status: 'running' }), false],
    ['a job that ended since', job({ status: 'done' }), false],
    ['a paused job without a thread', job({ status: 'paused', threadId: '' }), false],
  ])('a paused card offers Resume for %s', (_name, known, offered) => {
    expect(sessionCardModel(card({ status: 'paused' }), known, null).canResume).toBe(offered);
  });

  it.each<[string, RoduzazedJob | null, string, boolean]>([
    ['the card alone', null, 'WORKING', true],
    ['a job the window knows as running', job({ status: 'running' }), 'WORKING', true],
    ['a job the window knows as paused', job({ status: 'paused' }), 'STARTED', false],
    ['a job that ended since', job({ status: 'done' }), 'STARTED', false],
    ['a Lite job that failed since', job({ kind: 'lite', status: 'failed' }), 'STARTED', false],
  ])('a start card of %s', (_name, known, word, footer) => {
    const model = sessionCardModel(card({ jobKind: known?.kind }), known, null);
    expect(model.word).toBe(word);
    expect(model.footer !== '').toBe(footer);
  });

  it.each<[string, string, string]>([
    ['no later card', '', 'WORKING'],
    ['a resume after it', 'resumed', 'WORKING'],
    ['a pause after it', 'paused', 'STARTED'],
    ['an end after it', 'done', 'STARTED'],
  ])('a start card of a job the window does not list, with %s', (_name, newest, word) => {
    expect(sessionCardModel(card({ jobKind: 'lite' }), null, null, newest).word).toBe(word);
  });

  it('the newest card of a job is read from the end of the thread', () => {
    const item = (jobId: string, status: string) => ({ metadata: { roduzazedSession: card({ jobId, status }) } });
    const items = [item('j1', 'started'), { metadata: {} }, item('j2', 'started'), item('j1', 'done'), item('j2', 'paused')];
    expect(newestCardStatus(items, 'j1')).toBe('done');
    expect(newestCardStatus(items, 'j2')).toBe('paused');
    expect(newestCardStatus(items, 'j3')).toBe('');
    expect(newestCardStatus(items, '')).toBe('');
  });

  it('a Lite start card shows the live job\u2019s briefing and offers Edit only while that job is live', () => {
    const session = card({ jobKind: 'lite', briefing: 'old' });
    const live = job({ kind: 'lite', status: 'running', briefing: 'new' });
    expect(sessionCardModel(session, live, live)).toMatchObject({ briefing: 'new', canEditBriefing: true });
    expect(sessionCardModel(session, null, null)).toMatchObject({ briefing: 'old', canEditBriefing: false });
    expect(sessionCardModel(session, null, job({ id: 'other', kind: 'lite', status: 'running' })).canEditBriefing).toBe(false);
  });
});

const step = (kind: string, phase: string, extra: Record<string, unknown> = {}, id = kind): FeedItem => ({
  id,
  type: 'system',
  metadata: { specialtyKind: phase === 'error' ? 'prep_failure' : 'prep_notice', prepStep: { kind, phase, label: `${kind} ${phase}`, ...extra } },
});

describe('start cards in the transcript', () => {
  it('only a started session card counts as a start card block', () => {
    resetThreadFeedsForTests();
    writeSessionCard({ threadId: 'th', jobId: 'j1', status: 'started', outcomeIntent: 'Ship' });
    writeSessionCard({ threadId: 'th', jobId: 'j1', status: 'paused', summary: 'Paused.' });
    appendPrepStep('th', { kind: 'planning', phase: 'running' });
    const blocks = groupBlocks(threadFeedItems('th')).blocks;
    expect(blocks.map((block) => [block.role, isStartedSessionBlock(block)])).toEqual([
      ['system', true],
      ['system', false],
      ['roduzazed_prep', false],
    ]);
  });
});

describe('preparation pills', () => {
  it('only build and render checks are drawn, in the preparation\u2019s order', () => {
    const pills = prepPills([step('render_check', 'done'), step('research', 'running'), step('build_check', 'running'), step('planning', 'done')]);
    expect(pills.map((pill) => [pill.kind, pill.mark])).toEqual([
      ['build_check', ''],
      ['render_check', '\u2713'],
    ]);
  });

  it.each<[string, string[], string]>([
    ['running over error over done', ['done', 'running', 'error'], 'running'],
    ['error over done', ['error', 'done'], 'error'],
    ['a later equal phase replaces an earlier', ['done', 'done'], 'done'],
  ])('of several rows of one kind the strongest phase is kept: %s', (_name, phases, kept) => {
    const rows = phases.map((phase, index) => step('build_check', phase, { detail: `#${index}` }, `r${index}`));
    const [pill] = prepPills(rows);
    expect(pill.phase).toBe(kept);
    if (kept === 'done') expect(pill.label).toBe('build_check done');
  });

  it('an error shows its detail and a failure mark', () => {
    expect(prepPills([step('build_check', 'error', { detail: 'tsc: 1 error' })])[0]).toMatchObject({ mark: '\u2717', detail: 'tsc: 1 error' });
  });

  it('chips are marked active or done while a step runs, and all done once it settles', () => {
    const lists = { searchRepoForStrings: ['login', 'auth'], webQueries: ['oauth'], activeSearchStrings: ['auth'], doneSearchStrings: ['login'] };
    expect(stepChips({ kind: 'research', phase: 'running', label: '', ...lists })).toEqual([
      { text: 'login', state: 'done' },
      { text: 'auth', state: 'active' },
      { text: 'oauth', state: 'listed' },
    ]);
    expect(stepChips({ kind: 'research', phase: 'done', label: '', ...lists }).map((chip) => chip.state)).toEqual(['done', 'done', 'done']);
  });

  it('a change of a step\u2019s lists alone reaches the feed', () => {
    resetThreadFeedsForTests();
    appendPrepStep('th', { kind: 'research', phase: 'running', searchRepoForStrings: ['a'], activeSearchStrings: ['a'] });
    appendPrepStep('th', { kind: 'research', phase: 'running', doneSearchStrings: ['a'], activeSearchStrings: ['b'], searchRepoForStrings: ['a', 'b'] });
    const held = threadFeedItems('th')[0].metadata?.prepStep as Record<string, unknown>;
    expect(held.activeSearchStrings).toEqual(['b']);
    expect(held.doneSearchStrings).toEqual(['a']);
  });
});

describe('the session card on screen', () => {
  const page = testRoot();
  beforeEach(() => resetThreadFeedsForTests());
  afterEach(() => resetThreadFeedsForTests());

  const render = async (item: FeedItem) => {
    await act(async () => {
      page.root.render(<SessionCard item={item} />);
    });
    return page.container.querySelector('[data-testid="roduzazed-session-card"]') as HTMLElement;
  };

  it('a resume is a divider and nothing else', async () => {
    writeSessionCard({ threadId: 'th', jobId: 'j1', status: 'resumed' });
    const card = await render(threadFeedItems('th')[0]);
    expect(card.textContent).toBe('---- RODUZAZED RESUMED ----');
    expect(card.dataset).toMatchObject({ status: 'resumed', jobId: 'j1' });
  });

  it('an end shows its status, title, goal and summary, and clamps a long summary', async () => {
    writeSessionCard({ threadId: 'th', jobId: 'j1', status: 'blocked', summary: 'x '.repeat(400), outcomeIntent: 'Ship it' });
    const card = await render(threadFeedItems('th')[0]);
    expect(card.dataset.status).toBe('blocked');
    expect(card.textContent).toContain('BLOCKED');
    expect(card.textContent).toContain('Roduzazed blocked.');
    expect(card.textContent).toContain('Started');
    expect(card.textContent).toContain('Ship it');
    const toggle = [...card.querySelectorAll('button')].find((button) => button.textContent === 'more...') as HTMLButtonElement;
    await act(async () => toggle.click());
    expect([...card.querySelectorAll('button')].some((button) => button.textContent === 'less')).toBe(true);
    expect(card.querySelector('[data-testid="roduzazed-session-resume"]')).toBeNull();
  });

  it('a live Lite job\u2019s briefing is edited on its start card and the card is rewritten', async () => {
    const shell = installScriptedShell({
      vantor_roduzazed_snapshot: () => coreTable([{ id: 'l1', kind: 'lite', status: 'running', threadId: 'th', briefing: 'Make it blue', outcomeIntent: 'Make it blue' }]),
      vantor_roduzazed_lite_set_briefing: () => null,
    });
    try {
      await roduzazedJobStore.refresh();
      writeSessionCard({ threadId: 'th', jobId: 'l1', status: 'started', jobKind: 'lite', summary: 'Make it blue', outcomeIntent: 'Make it blue', briefing: 'Make it blue' });
      const card = await render(threadFeedItems('th')[0]);
      expect(card.textContent).toContain('Continues this chat until this is done. Take control anytime.');
      const button = (label: string) => [...card.querySelectorAll('button')].find((entry) => entry.textContent === label) as HTMLButtonElement;
      await act(async () => button('Edit').click());
      const area = card.querySelector('textarea[aria-label="Briefing for Roduzazed"]') as HTMLTextAreaElement;
      const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!;
      await act(async () => {
        setter.call(area, 'Make it red');
        area.dispatchEvent(new Event('input', { bubbles: true }));
      });
      await act(async () => {
        button('Save').click();
        await settle();
      });
      expect(shell.calls.find((call) => call.cmd === 'vantor_roduzazed_lite_set_briefing')?.args).toEqual({ request: { jobId: 'l1', briefing: 'Make it red' } });
      expect(threadFeedItems('th')[0].payload).toMatchObject({ status: 'started', briefing: 'Make it red', summary: 'Make it blue' });
      expect(card.querySelector('textarea')).toBeNull();
    } finally {
      shell.uninstall();
    }
  });

  it('the transcript draws a session card block as the card and a preparation block as its pills', async () => {
    writeSessionCard({ threadId: 'th', jobId: 'j1', status: 'failed', summary: 'No build' });
    appendPrepStep('th', { kind: 'planning', phase: 'done' });
    appendPrepStep('th', { kind: 'build_check', phase: 'error', detail: 'exit 2' });
    appendPrepStep('th', { kind: 'render_check', phase: 'running' });
    const [cardBlock, prepBlock] = groupBlocks(threadFeedItems('th')).blocks;
    await act(async () => {
      page.root.render(
        <>
          <SystemMessage block={cardBlock} />
          <PrepPills block={prepBlock} />
        </>,
      );
    });
    expect((page.container.querySelector('[data-testid="roduzazed-session-card"]') as HTMLElement).dataset.status).toBe('failed');
    expect(page.container.querySelector('[data-testid="system-message"]')).toBeNull();
    const pills = [...page.container.querySelectorAll('[data-testid="roduzazed-prep-pill"]')] as HTMLElement[];
    expect(pills.map((pill) => [pill.dataset.kind, pill.dataset.phase])).toEqual([
      ['build_check', 'error'],
      ['render_check', 'running'],
    ]);
    expect(pills[0].textContent).toContain('Build check failed');
    expect(pills[0].querySelector('pre')?.textContent).toBe('exit 2');
    expect(pills[1].textContent).toContain('Roduzazed');
  });
});
