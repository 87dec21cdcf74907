import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { metaOf } from '../../../src/feed/feedItem';
import { resetThreadFeedsForTests, threadFeedItems } from '../../../src/feed/feedStore';
import { designerSummary } from '../../../src/roduzazed/coding/liteDesignerCards';
import { writePrepNotice } from '../../../src/roduzazed/coding/jobEvents';
import { appendPrepStep, cleanList, prepStepFromActivity, prepStepFromReceipt, prepStepLabel, threadPrepStep, type PrepPhase } from '../../../src/roduzazed/coding/prepSteps';
import { handleNotify, setPrepStepWriter } from '../../../src/turn/hostTurn/notices';
import { sessionCardId, sessionPayload, writeSessionCard } from '../../../src/roduzazed/coding/sessionCards';
import { SCROLL_TO_RODUZAZED_SESSION_EVENT } from '../../../src/roduzazed/windowEvents';
import { readPrepActivity, readVerificationReceipt, type BuildCheckReceipt, type DesignerFinishedEvent, type PrepActivity, type RenderCheckReceipt } from '../../../src/core/pageRecords.generated';
import { designerFinished } from '../../support/liteDesignerEvents';
import { coreSeal, NO_USAGE } from '../../support/hostTurnSeals';

// Verification receipts as the core writes them.
const BUILT = {
  kind: 'automatic_build_check',
  status: 'passed',
  command: 'npm run build',
  label: 'npm run build',
  ecosystem: 'node',
  cwd: '.',
  exitCode: 0,
  summary: 'Automatic build check passed.',
  detail: '',
  text: 'built ok',
} satisfies BuildCheckReceipt;
const UNRUN = { kind: 'automatic_build_check', status: 'failed', command: 'npm run build', label: 'npm run build', ecosystem: 'node', cwd: '.', summary: 'Automatic build check failed.', detail: 'spawn failed' } satisfies BuildCheckReceipt;
const RENDER_FAILED = {
  cwd: 'app',
  detail: '[runtime.exceptionThrown] boom',
  durationMs: 42,
  ecosystem: 'vite',
  kind: 'automatic_render_check',
  label: 'vite preview',
  loadPhase: 'exception',
  previewCommand: 'npm run preview',
  provider: null,
  status: 'failed',
  summary: 'Automatic render check failed.',
  title: 'Broken',
  uncaughtExceptions: [{ columnNumber: 7, lineNumber: 3, source: 'runtime.exceptionThrown', text: 'boom', url: 'http://127.0.0.1:5173/a.js' }],
  url: 'http://127.0.0.1:5173/',
} satisfies RenderCheckReceipt;
const RENDER_SHORT = {
  cwd: 'app',
  detail: 'no npm',
  ecosystem: 'vite',
  kind: 'automatic_render_check',
  label: 'vite preview',
  loadPhase: 'spawn_failed',
  previewCommand: 'npm run preview',
  status: 'failed',
  summary: 'Automatic render check failed.',
  url: '',
} satisfies RenderCheckReceipt;

let scrolls: unknown[] = [];
const onScroll = (event: Event) => scrolls.push((event as CustomEvent).detail);

beforeEach(() => {
  resetThreadFeedsForTests();
  scrolls = [];
  window.addEventListener(SCROLL_TO_RODUZAZED_SESSION_EVENT, onScroll);
});
afterEach(() => window.removeEventListener(SCROLL_TO_RODUZAZED_SESSION_EVENT, onScroll));

const feed = () => threadFeedItems('th');

describe('session cards', () => {
  it.each<[string, string, string]>([
    ['started', 'j1', 'th:roduzazed-session:j1:start'],
    ['paused', 'j1', 'th:roduzazed-session:j1:bookend'],
    ['resumed', 'j1', 'th:roduzazed-session:j1:bookend'],
    ['done', 'j1', 'th:roduzazed-session:j1:bookend'],
  ])('a %s card of a job is named by its job', (status, jobId, id) => {
    expect(sessionCardId('th', status, jobId)).toBe(id);
  });

  it('a card without a job is named by its turn and a fresh id', () => {
    const first = sessionCardId('th', 'done', '', 'turn-1');
    expect(first).toMatch(/^turn-1:roduzazed-session:bookend:.+/);
    expect(sessionCardId('th', 'done', '', 'turn-1')).not.toBe(first);
    expect(sessionCardId('th', 'done', '')).toMatch(/^th:roduzazed-session:bookend:/);
  });

  it.each<[string, Parameters<typeof sessionPayload>[0], Record<string, unknown>, string[]]>([
    [
      'a start keeps the outcome and folder',
      { threadId: 'th', jobId: 'j1', status: 'started', outcomeIntent: ' Ship it ', projectFolder: '/p' },
      { status: 'started', summary: '', jobId: 'j1', threadId: 'th', hasSeal: false, outcomeIntent: 'Ship it', projectFolder: '/p' },
      ['usage', 'pauseReason'],
    ],
    [
      'a resume has no summary, pause reason or usage',
      { threadId: 'th', jobId: 'j1', status: 'resumed', summary: 'x', pauseReason: 'disconnect', hasSeal: true, usage: { promptTokens: 5, completionTokens: 0, totalTokens: 5, cachedTokens: 0, wakeCount: 1, cost: 0 } },
      { status: 'resumed', summary: '', hasSeal: true },
      ['usage', 'pauseReason'],
    ],
    [
      'an end carries its usage with the wake count, in the core\u2019s spelling',
      { threadId: 'th', jobId: 'j1', status: 'done', summary: 'Done.', jobKind: 'lite', briefing: 'b', usage: { promptTokens: 10, completionTokens: 5, totalTokens: 15, cachedTokens: 0, wakeCount: 3, cost: 0.5 } },
      { status: 'done', summary: 'Done.', jobKind: 'lite', briefing: 'b', usage: { prompt_tokens: 10, completion_tokens: 5, total_tokens: 15, cached_tokens: 0, wake_count: 3, cost: 0.5 } },
      ['pauseReason'],
    ],
    ['no job id is null', { threadId: 'th', status: 'failed', usage: { promptTokens: 0, completionTokens: 0, totalTokens: 0, cachedTokens: 0, wakeCount: 0, cost: 0 } }, { jobId: null }, ['usage']],
    [
      'a usage whose cost the window does not know leaves the cost out',
      { threadId: 'th', jobId: 'j1', status: 'paused', usage: { promptTokens: 9, completionTokens: 1, totalTokens: 10, cachedTokens: 4, freshPromptTokens: 5, wakeCount: 1, cost: null } },
      { usage: { prompt_tokens: 9, completion_tokens: 1, total_tokens: 10, cached_tokens: 4, wake_count: 1 } },
      ['usage.cost', 'usage.fresh_prompt_tokens'],
    ],
  ])('%s', (_name, input, expected, absent) => {
    const payload = sessionPayload(input);
    expect(payload).toMatchObject(expected);
    for (const key of absent) expect(payload).not.toHaveProperty(key);
  });

  it('the start card stays where it is; each later card replaces the bookend and goes to the end', () => {
    writeSessionCard({ threadId: 'th', jobId: 'j1', status: 'started', outcomeIntent: 'Ship it' });
    writeSessionCard({ threadId: 'th', jobId: 'j1', status: 'paused', summary: 'Paused. Quorvex disconnected.', pauseReason: 'disconnect' });
    expect(feed().map((item) => [item.id, item.content])).toEqual([
      ['th:roduzazed-session:j1:start', 'Ship it'],
      ['th:roduzazed-session:j1:bookend', 'Paused. Quorvex disconnected.'],
    ]);
    writeSessionCard({ threadId: 'th', jobId: 'j1', status: 'done', summary: '', outcomeIntent: 'Ship it' });
    const bookend = feed()[1];
    expect(feed()).toHaveLength(2);
    expect(bookend.content).toBe('Ship it');
    expect(metaOf(bookend)).toMatchObject({ createdBy: 'roduzazed', architectureOwned: true, specialtyKind: 'roduzazed_session' });
    expect(metaOf(bookend).roduzazedSession).toEqual(bookend.payload);
    expect(bookend.payload).not.toHaveProperty('pauseReason');
    expect(bookend).toMatchObject({ type: 'system', presentation: 'card' });
  });

  it('only cards other than start and resume ask the thread view to scroll to them', () => {
    writeSessionCard({ threadId: 'th', jobId: 'j1', status: 'started', outcomeIntent: 'x' });
    writeSessionCard({ threadId: 'th', jobId: 'j1', status: 'resumed' });
    expect(scrolls).toEqual([]);
    writeSessionCard({ threadId: 'th', jobId: 'j1', status: 'blocked', summary: 'Stuck' });
    expect(scrolls).toEqual([{ messageId: 'th:roduzazed-session:j1:bookend', threadId: 'th', jobId: 'j1' }]);
  });

  it.each<[string, Partial<DesignerFinishedEvent>, string]>([
    ['both', { summary: 'Signed off.', designSystemMd: '# Tokens' }, 'Signed off.\n\n---\n\n# Tokens'],
    ['the summary of a start that failed alone', { jobId: null, status: 'failed', summary: 'No folder', designSystemMd: '' }, 'No folder'],
    ['the design text alone', { summary: ' ', designSystemMd: '# Tokens' }, '# Tokens'],
  ])('a designer end joins %s', (_name, fields, expected) => {
    expect(designerSummary(designerFinished(fields))).toBe(expected);
  });
});

describe('preparation steps', () => {
  const phases: PrepPhase[] = ['running', 'done', 'error'];
  it.each<[string, Record<string, string[]>, [string, string, string]]>([
    ['build_check', {}, ['Running build check', 'Build checked', 'Build check failed']],
    ['render_check', {}, ['Running render check', 'Render checked', 'Render check failed']],
    ['planning', {}, ['Preparing\u2026', 'Ready', 'Planning failed']],
    ['scaffold', {}, ['Scaffolding\u2026', 'Scaffolded', 'Scaffold failed']],
    ['next_install', {}, ['Scaffolding\u2026', 'Scaffolded', 'Scaffold failed']],
    ['research', { pathsToRead: ['a.ts'], webQueries: ['q'] }, ['Opening files\u2026', 'Files ready', 'Couldn\u2019t open files']],
    ['research', { webQueries: ['q'] }, ['Doing some web research\u2026', 'Web research done', 'Web research failed']],
    ['research', { searchRepoForStrings: ['s'] }, ['Searching\u2026', 'Mapped', 'Search failed']],
    ['research', { searchRepoForStrings: ['s'], webQueries: ['q'] }, ['Researching\u2026', 'Mapped', 'Search failed']],
    ['research', {}, ['Preparing\u2026', 'Ready', 'Prep failed']],
  ])('%s %j is labelled by phase', (kind, lists, labels) => {
    expect(phases.map((phase) => prepStepLabel(kind, phase, lists))).toEqual(labels);
  });

  it('lists drop blanks and repeats of any case, keeping the first spelling', () => {
    expect(cleanList([' Foo ', '', 'foo', 'BAR', 3, 'bar', 'baz'])).toEqual(['Foo', 'BAR', 'baz']);
    expect(cleanList('nope')).toEqual([]);
  });

  it('a later call keeps the lists it leaves out, fills the done lists when done, and marks an error a failure', () => {
    appendPrepStep('th', { kind: 'research', phase: 'running', searchRepoForStrings: ['login', 'Login'], pathsToRead: ['src/a.ts'] });
    let row = feed()[0];
    expect(row).toMatchObject({ id: 'th:roduzazed-prep:research', type: 'system', role: 'system', content: 'Opening files\u2026' });
    expect(metaOf(row)).toMatchObject({ createdBy: 'runtime', roduzazedOnly: false, specialtyKind: 'prep_notice' });
    appendPrepStep('th', { kind: 'research', phase: 'done' });
    row = feed()[0];
    expect(feed()).toHaveLength(1);
    expect(metaOf(row).prepStep).toEqual({
      kind: 'research',
      phase: 'done',
      label: 'Files ready',
      searchRepoForStrings: ['login'],
      pathsToRead: ['src/a.ts'],
      doneSearchStrings: ['login'],
      doneOpenPaths: ['src/a.ts'],
    });
    appendPrepStep('th', { kind: 'build_check', phase: 'error', detail: 'tsc: 2 errors' });
    expect(metaOf(feed()[1])).toMatchObject({ specialtyKind: 'prep_failure', prepStep: { kind: 'build_check', phase: 'error', label: 'Build check failed', detail: 'tsc: 2 errors' } });
    appendPrepStep('th', { kind: 'planning', phase: 'running', label: 'Own words' });
    expect(feed()[2].content).toBe('Own words');
  });

  it.each<[string, PrepActivity, Record<string, unknown> | null]>([
    ['a scaffold for next', { jobId: 'j', threadId: 't', kind: 'scaffold', framework: 'Next', phase: 'running' }, { kind: 'next_install', phase: 'running' }],
    ['an install for another framework', { jobId: 'j', threadId: 't', kind: 'next_install', framework: 'vite', phase: 'done' }, { kind: 'scaffold', phase: 'done' }],
    ['research with its lists', { jobId: 'j', threadId: 't', kind: 'research', phase: 'error', pathsToRead: ['a'], searchRepoForStrings: ['b'] }, { kind: 'research', phase: 'error', pathsToRead: ['a'], searchRepoForStrings: ['b'] }],
    ['a check\u2019s note with an odd phase as running', { threadId: 't', kind: 'build_check', phase: 'queued' }, { kind: 'build_check', phase: 'running' }],
    ['another kind not at all', { jobId: 'j', threadId: 't', kind: 'planning', phase: 'running' }, null],
  ])('a preparation notice: %s', (_name, body, expected) => {
    const step = prepStepFromActivity(readPrepActivity(body)!);
    if (expected === null) expect(step).toBeNull();
    else expect(step).toEqual(expected);
  });

  it.each<[string, Record<string, unknown>, Record<string, unknown>]>([
    ['a passed build check', BUILT, { kind: 'build_check', phase: 'done' }],
    ['a failed build check with its output', { ...BUILT, status: 'failed', exitCode: 3, summary: 'Automatic build check failed.', detail: ' no cart ', text: 'no cart' }, { kind: 'build_check', phase: 'error', detail: 'no cart' }],
    ['a build check that could not run, told by its summary', { ...UNRUN, detail: '' }, { kind: 'build_check', phase: 'error', detail: 'Automatic build check failed.' }],
    ['a failed render check with its output', RENDER_FAILED, { kind: 'render_check', phase: 'error', detail: '[runtime.exceptionThrown] boom' }],
    ['a render check whose preview never ran', RENDER_SHORT, { kind: 'render_check', phase: 'error', detail: 'no npm' }],
  ])('a verification receipt: %s', (_name, receipt, expected) => {
    expect(prepStepFromReceipt(readVerificationReceipt(receipt)!)).toEqual(expected);
  });

  it('a receipt that is none of the core\u2019s is told loudly', () => {
    expect(() => readVerificationReceipt({ kind: 'lint', status: 'failed' })).toThrow(/none of the shapes of its record VerificationReceipt/);
  });

  it('a thread\u2019s preparation notices, a research\u2019s and a check\u2019s, update its rows as the core writes them in turn', async () => {
    setPrepStepWriter(writePrepNotice);
    try {
      const research = { jobId: 'j1', threadId: 'a1', kind: 'research', phase: 'running', pathsToRead: ['src/a.ts', 'SRC/A.ts'] };
      await handleNotify({ action: 'prep_activity', body: research });
      expect(threadPrepStep('a1', 'research')).toEqual({ kind: 'research', phase: 'running', label: 'Opening files\u2026', pathsToRead: ['src/a.ts'] });
      await handleNotify({ action: 'prep_activity', body: { threadId: 'a1', kind: 'build_check', phase: 'running' } });
      await handleNotify({ action: 'prep_activity', body: { ...research, phase: 'done', pathsToRead: undefined } });
      expect(threadPrepStep('a1', 'research')).toMatchObject({ phase: 'done', label: 'Files ready', pathsToRead: ['src/a.ts'] });
      expect(threadPrepStep('a1', 'build_check')).toEqual({ kind: 'build_check', phase: 'running', label: 'Running build check' });
      await handleNotify({ action: 'prep_activity', body: { threadId: 'a1', kind: 'build_check', phase: 'done', stray: 1 } });
      expect(threadPrepStep('a1', 'build_check')?.phase).toBe('running');
    } finally {
      setPrepStepWriter(null);
    }
  });

  it('a sealed turn writes a step row for each check its receipt lists, the failure\u2019s output as detail', async () => {
    setPrepStepWriter(writePrepNotice);
    try {
      const failed = { ...BUILT, status: 'failed', exitCode: 3, summary: 'Automatic build check failed.', detail: 'no cart', text: 'no cart' };
      const turnReceipt = { mutationReceipts: [{ kind: 'create', path: 'src/cart.js' }], verificationReceipts: [failed, RENDER_SHORT], usage: NO_USAGE, stepBudgetExhausted: false };
      await handleNotify({ action: 'seal_host_turn', body: coreSeal({ threadId: 'a1', turnId: 't1', sessionId: 's1', mode: 'roduzazed', roduzazedDriven: true, status: 'turn_complete', turnReceipt }) });
      expect(threadPrepStep('a1', 'build_check')).toEqual({ kind: 'build_check', phase: 'error', label: 'Build check failed', detail: 'no cart' });
      expect(threadPrepStep('a1', 'render_check')).toEqual({ kind: 'render_check', phase: 'error', label: 'Render check failed', detail: 'no npm' });
      await handleNotify({ action: 'seal_host_turn', body: coreSeal({ threadId: 'a1', turnId: 't2', sessionId: 's2', mode: 'roduzazed', roduzazedDriven: true, status: 'turn_complete', turnReceipt: { ...turnReceipt, verificationReceipts: [BUILT] } }) });
      expect(threadPrepStep('a1', 'build_check')).toEqual({ kind: 'build_check', phase: 'done', label: 'Build checked' });
    } finally {
      setPrepStepWriter(null);
    }
  });
});
