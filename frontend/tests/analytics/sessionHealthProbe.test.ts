// The session health probe as a developer drives it from the console: kept
// captures, comparisons, sampling, the hotkey and the figures of a capture.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { countHealthTick, resetHealthTicksForTests } from '../../src/core/sessionHealth';
import { approxChars, liveTerminalSessions, type SessionHealthCapture } from '../../src/analytics/health/captureRecord';
import { compareCaptures, figureDeltas } from '../../src/analytics/health/compareCaptures';
import { CAPTURES_KEY, installSessionHealthProbe, type SessionHealthProbe } from '../../src/analytics/health/sessionHealthProbe';

let probe: SessionHealthProbe;
let info: ReturnType<typeof vi.spyOn>;
let warn: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  localStorage.clear();
  resetHealthTicksForTests();
  info = vi.spyOn(console, 'info').mockImplementation(() => {});
  warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'table').mockImplementation(() => {});
  probe = installSessionHealthProbe();
});
afterEach(() => {
  probe.dispose();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const labels = () => probe.list().map((row) => row.label);
const stored = () => (JSON.parse(localStorage.getItem(CAPTURES_KEY) ?? '[]') as SessionHealthCapture[]).map((entry) => entry.label);

describe('installing', () => {
  it('publishes one probe per page and removes it on dispose', () => {
    expect(info).toHaveBeenCalledWith('[session-health] probe ready — __vantorSessionHealth.help()');
    expect(installSessionHealthProbe()).toBe(probe);
    expect(window.__vantorSessionHealth).toBe(probe);
    expect(probe.help().split('\n')[0]).toBe('Quorvex session health probe');
    probe.dispose();
    expect(window.__vantorSessionHealth).toBeUndefined();
  });

  it.each([
    { name: 'the last 40 stored captures', stored: JSON.stringify(Array.from({ length: 45 }, (_, i) => ({ label: `s${i}`, at: 'x', activity: {} }))), first: 's5', count: 40 },
    { name: 'nothing from unreadable storage', stored: '{not json', first: undefined, count: 0 },
    { name: 'nothing from a stored non-list', stored: '{"label":"x"}', first: undefined, count: 0 },
  ])('loads $name', ({ stored: text, first, count }) => {
    probe.dispose();
    localStorage.setItem(CAPTURES_KEY, text);
    probe = installSessionHealthProbe();
    expect(labels()).toHaveLength(count);
    expect(labels()[0]).toBe(first);
  });
});

describe('captures', () => {
  it('keeps the last 40: the 41st drops the first, in memory and in storage', () => {
    for (let i = 0; i <= 40; i += 1) probe.capture(`c${i}`);
    expect(labels()).toHaveLength(40);
    expect(labels()[0]).toBe('c1');
    expect(stored()).toEqual(labels());
    expect(probe.latest()?.label).toBe('c40');
    probe.clear();
    expect(probe.latest()).toBeNull();
    expect(localStorage.getItem(CAPTURES_KEY)).toBe('[]');
  });

  it('uses the default labels and prints the summary', () => {
    expect(probe.capture().label).toBe('capture');
    expect(probe.baseline().label).toBe('baseline');
    expect(info).toHaveBeenCalledWith(expect.stringMatching(/^\[session-health\] baseline @ \d{4}-/));
  });

  it('counts the activity since the previous capture', () => {
    countHealthTick('workspaceNotify');
    const first = probe.capture();
    countHealthTick('workspaceNotify');
    countHealthTick('workspaceNotify');
    window.dispatchEvent(new CustomEvent('vantor:tree-changed'));
    window.dispatchEvent(new CustomEvent('vantor:desktop-tree-changed-batch'));
    const second = probe.capture();
    expect(first.activity.counters.workspaceNotify).toBe(1);
    expect(second.activity.counters).toMatchObject({ workspaceNotify: 3, treeChangedEvent: 2 });
    expect(second.activity.deltaSincePrev).toMatchObject({ workspaceNotify: 2, treeChangedEvent: 2, feedNotify: 0 });
    expect(second.activity.windowMsSincePrev).toBeGreaterThanOrEqual(1);
  });

  it('logs a failed write and keeps the capture in memory', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    probe.capture('full');
    expect(warn).toHaveBeenCalledWith('[session-health] failed to persist captures:', expect.any(Error));
    expect(probe.latest()?.label).toBe('full');
  });

  it.each([
    { name: 'Ctrl+Shift+H', init: { ctrlKey: true, shiftKey: true, key: 'H' }, taken: true },
    { name: 'Cmd+Shift+H', init: { metaKey: true, shiftKey: true, key: 'h' }, taken: true },
    { name: 'Ctrl+Alt+Shift+H', init: { ctrlKey: true, altKey: true, shiftKey: true, key: 'H' }, taken: false },
    { name: 'Ctrl+H', init: { ctrlKey: true, key: 'h' }, taken: false },
  ])('$name takes a hotkey capture: $taken', ({ init, taken }) => {
    window.dispatchEvent(new KeyboardEvent('keydown', init));
    expect(labels()).toEqual(taken ? ['hotkey'] : []);
  });
});

describe('sampling', () => {
  it('samples at most every 5 seconds and stops when asked', () => {
    vi.useFakeTimers();
    const stop = probe.startSampling(1000);
    expect(info).toHaveBeenCalledWith('[session-health] sampling every 5000ms');
    vi.advanceTimersByTime(4999);
    expect(labels()).toEqual([]);
    vi.advanceTimersByTime(1);
    vi.advanceTimersByTime(5000);
    expect(labels()).toEqual(['sample', 'sample']);
    stop();
    vi.advanceTimersByTime(20_000);
    expect(labels()).toHaveLength(2);
  });

  it('restarting replaces the timer; the default interval is 30 seconds', () => {
    vi.useFakeTimers();
    probe.startSampling(5000);
    probe.startSampling();
    vi.advanceTimersByTime(29_999);
    expect(labels()).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(labels()).toEqual(['sample']);
  });

  it('takes a "focus-return" capture when the page becomes visible while sampling', () => {
    const visibility = vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('visible');
    document.dispatchEvent(new Event('visibilitychange'));
    expect(labels()).toEqual([]);
    probe.startSampling();
    document.dispatchEvent(new Event('visibilitychange'));
    visibility.mockReturnValue('hidden');
    document.dispatchEvent(new Event('visibilitychange'));
    expect(labels()).toEqual(['focus-return']);
    probe.stopSampling();
  });
});

describe('compare', () => {
  it('asks for two captures when there are fewer', () => {
    const error = { error: 'Need two captures to compare. Use baseline() then capture().' };
    expect(probe.compare()).toEqual(error);
    probe.baseline();
    expect(probe.compare()).toEqual(error);
    expect(warn).toHaveBeenCalledWith('[session-health] Need two captures to compare. Use baseline() then capture().');
  });

  it('finds captures by label (newest first) or index, falling back to the first and the latest', () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    ['a', 'baseline', 'b', 'baseline', 'c'].forEach((label, minute) => {
      vi.setSystemTime(Date.UTC(2026, 2, 2, 9, minute));
      probe.capture(label);
    });
    const ends = (result: ReturnType<SessionHealthProbe['compare']>) =>
      'error' in result ? result.error : [probe.list().findIndex((row) => row.at === result.from.at), result.to.label];
    expect(ends(probe.compare())).toEqual([3, 'c']);
    expect(ends(probe.compare('missing', 'gone'))).toEqual([0, 'c']);
    expect(ends(probe.compare(0, 'b'))).toEqual([0, 'b']);
    expect(info).toHaveBeenCalledWith('[session-health] compare a → b (120s)');
  });

  const capture = (fields: Record<string, unknown>) => ({ at: '2026-03-02T09:00:00.000Z', label: 'x', ...fields }) as unknown as SessionHealthCapture;

  it('keeps changed figures, sorted by the size of the change, with their percentage', () => {
    const from = capture({
      dom: { totalNodes: 1000, chatFeedNodes: 0 },
      feed: { itemCount: 3, approxChars: 400 },
      brain: { liveTerminalSessions: [{ n: 1 }], threadCount: 2 },
      activity: { counters: { workspaceNotify: 5 }, longTasks: { totalCount: 4 } },
    });
    const to = capture({
      at: '2026-03-02T09:01:30.000Z',
      dom: { totalNodes: 900, chatFeedNodes: 50 },
      feed: { itemCount: 4, approxChars: 400 },
      brain: { liveTerminalSessions: [{ n: 9 }, { n: 8 }], threadCount: 2 },
      activity: { counters: { workspaceNotify: 500 }, longTasks: { totalCount: 7 } },
    });
    expect(figureDeltas(from, to)).toEqual([
      { key: 'dom.totalNodes', from: 1000, to: 900, delta: -100, pct: -10 },
      { key: 'dom.chatFeedNodes', from: 0, to: 50, delta: 50, pct: 100 },
      { key: 'activity.longTasks.totalCount', from: 4, to: 7, delta: 3, pct: 75 },
      { key: 'feed.itemCount', from: 3, to: 4, delta: 1, pct: 33.3 },
    ]);
    expect(compareCaptures(from, to).elapsedMs).toBe(90_000);
  });

  it('returns the first 25 changes as the top growth', () => {
    const figures = (offset: number) => Object.fromEntries(Array.from({ length: 30 }, (_, i) => [`f${i}`, i * offset]));
    const result = compareCaptures(capture({ dom: figures(0) }), capture({ dom: figures(1) }));
    expect(result.allDeltas).toHaveLength(29);
    expect(result.topGrowth).toHaveLength(25);
    expect(result.topGrowth[0].key).toBe('dom.f29');
  });
});

describe('capture figures', () => {
  it.each([
    { entry: { content: 'hello', result: 'ok' }, chars: 7 },
    { entry: { args: { a: 1 }, observation: null, displayResult: [1, 2] }, chars: 7 + 5 },
    { entry: { status: 'done', name: 'terminal.run' }, chars: 0 },
  ])('approximate characters of $entry: $chars', ({ entry, chars }) => {
    expect(approxChars(entry)).toBe(chars);
  });

  it('lists a terminal session as live by its last status', () => {
    const event = (sessionId: string, terminalStatus: string, command = '') => ({ observation: { sessionId, terminalStatus, command } });
    const long = 'x'.repeat(200);
    expect(
      liveTerminalSessions([
        event('a', 'running', 'npm run dev'),
        event('b', 'ready_background', long),
        event('c', 'blocked_for_input', 'read'),
        event('a', 'completed'),
        event('c', 'detached'),
        event('d', 'running', 'tail -f log'),
        event('d', 'blocked_for_input'),
      ]),
    ).toEqual([
      { sessionId: 'b', status: 'ready_background', command: long.slice(0, 120) },
      { sessionId: 'd', status: 'blocked_for_input', command: 'tail -f log' },
    ]);
  });
});
