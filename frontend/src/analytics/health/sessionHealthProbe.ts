// The session health probe: a developer tool published as
// window.__vantorSessionHealth. It takes captures on demand, on the hotkey,
// on a timer and when the window comes back into view, keeps the last 40 in
// local storage and compares two of them.
import { isDesktopShell } from '../../core/bridge';
import { countHealthTick, countLongTask } from '../../core/sessionHealth';
import { readLocalJson } from '../../core/storage';
import { buildCapture, type SessionHealthCapture } from './captureRecord';
import { compareCaptures, NEED_TWO_CAPTURES, pickCapture, type CaptureComparison } from './compareCaptures';
import { captureSummary, HELP_TEXT } from './probeTexts';

export const CAPTURES_KEY = 'vantor:session-health-captures';
export const KEPT_CAPTURES = 40;
export const DEFAULT_SAMPLE_MS = 30_000;
export const MIN_SAMPLE_MS = 5_000;
const TREE_EVENTS = ['vantor:tree-changed', 'vantor:desktop-tree-changed-batch'];

export interface CaptureListRow {
  index: number;
  label: string;
  at: string;
  heapUsedMB: number | null;
  domNodes: number;
  chatNodes: number;
  feedItems: number;
  threadRawEvents: number;
  openTabs: number;
}

export interface SessionHealthProbe {
  help(): string;
  capture(label?: string): SessionHealthCapture;
  baseline(label?: string): SessionHealthCapture;
  compare(from?: string | number, to?: string | number): CaptureComparison | { error: string };
  list(): CaptureListRow[];
  latest(): SessionHealthCapture | null;
  clear(): void;
  startSampling(intervalMs?: number): () => void;
  stopSampling(): void;
  dispose(): void;
}

declare global {
  interface Window {
    __vantorSessionHealth?: SessionHealthProbe;
  }
}

function storedCaptures(): SessionHealthCapture[] {
  const stored = readLocalJson(CAPTURES_KEY);
  if (!Array.isArray(stored)) return [];
  const captures = stored.filter(
    (entry): entry is SessionHealthCapture =>
      entry !== null && typeof entry === 'object' && typeof entry.label === 'string' && typeof entry.at === 'string' && typeof entry.activity === 'object',
  );
  return captures.slice(-KEPT_CAPTURES);
}

function persist(captures: readonly SessionHealthCapture[]): void {
  try {
    window.localStorage.setItem(CAPTURES_KEY, JSON.stringify(captures));
  } catch (error) {
    console.warn('[session-health] failed to persist captures:', error);
  }
}

function watchLongTasks(): () => void {
  const Observer = typeof PerformanceObserver === 'function' ? PerformanceObserver : undefined;
  if (!Observer || !Observer.supportedEntryTypes?.includes('longtask')) return () => {};
  try {
    const observer = new Observer((list) => {
      for (const entry of list.getEntries()) countLongTask(entry.duration);
    });
    observer.observe({ entryTypes: ['longtask'] });
    return () => observer.disconnect();
  } catch {
    return () => {};
  }
}

const isHotkey = (event: KeyboardEvent) =>
  (event.ctrlKey || event.metaKey) && event.shiftKey && !event.altKey && event.key.toLowerCase() === 'h';

function createProbe(): SessionHealthProbe {
  let captures = storedCaptures();
  let sampler: ReturnType<typeof setInterval> | null = null;

  const capture = (label = 'capture'): SessionHealthCapture => {
    const taken = buildCapture(label, captures[captures.length - 1] ?? null, isDesktopShell() ? 'desktop' : 'web');
    captures = [...captures, taken].slice(-KEPT_CAPTURES);
    persist(captures);
    console.info(captureSummary(taken));
    return taken;
  };

  const stopSampling = () => {
    if (sampler !== null) clearInterval(sampler);
    sampler = null;
  };

  const onTreeEvent = () => countHealthTick('treeChangedEvent');
  const onVisibility = () => {
    if (sampler !== null && document.visibilityState === 'visible') capture('focus-return');
  };
  const onKey = (event: KeyboardEvent) => {
    if (isHotkey(event)) capture('hotkey');
  };
  const stopLongTasks = watchLongTasks();
  for (const name of TREE_EVENTS) window.addEventListener(name, onTreeEvent);
  document.addEventListener('visibilitychange', onVisibility);
  window.addEventListener('keydown', onKey);

  const probe: SessionHealthProbe = {
    help() {
      console.info(HELP_TEXT);
      return HELP_TEXT;
    },
    capture,
    baseline: (label = 'baseline') => capture(label),
    compare(fromName = 'baseline', toName) {
      if (captures.length < 2) {
        console.warn(`[session-health] ${NEED_TWO_CAPTURES}`);
        return { error: NEED_TWO_CAPTURES };
      }
      const latest = captures[captures.length - 1];
      const from = pickCapture(captures, fromName) ?? captures[0];
      const to = (toName === undefined ? undefined : pickCapture(captures, toName)) ?? latest;
      const comparison = compareCaptures(from, to);
      console.info(`[session-health] compare ${from.label} → ${to.label} (${Math.round(comparison.elapsedMs / 1000)}s)`);
      console.table(comparison.topGrowth);
      return comparison;
    },
    list() {
      const rows = captures.map((entry, index) => ({
        index,
        label: entry.label,
        at: entry.at,
        heapUsedMB: entry.memory?.jsHeapUsedMB ?? null,
        domNodes: entry.dom?.totalNodes ?? 0,
        chatNodes: entry.dom?.chatFeedNodes ?? 0,
        feedItems: entry.feed?.itemCount ?? 0,
        threadRawEvents: entry.brain?.activeThreadRawEvents ?? 0,
        openTabs: entry.workspace?.openTabs ?? 0,
      }));
      console.table(rows);
      return rows;
    },
    latest: () => captures[captures.length - 1] ?? null,
    clear() {
      captures = [];
      persist(captures);
    },
    startSampling(intervalMs = DEFAULT_SAMPLE_MS) {
      stopSampling();
      const asked = Number.isFinite(intervalMs) ? intervalMs : DEFAULT_SAMPLE_MS;
      const every = Math.max(MIN_SAMPLE_MS, asked);
      sampler = setInterval(() => capture('sample'), every);
      console.info(`[session-health] sampling every ${every}ms`);
      return stopSampling;
    },
    stopSampling,
    dispose() {
      stopSampling();
      stopLongTasks();
      for (const name of TREE_EVENTS) window.removeEventListener(name, onTreeEvent);
      document.removeEventListener('visibilitychange', onVisibility);
      window.removeEventListener('keydown', onKey);
      if (window.__vantorSessionHealth === probe) delete window.__vantorSessionHealth;
    },
  };
  return probe;
}

/** Installs the page's probe once; a second call returns the one installed. */
export function installSessionHealthProbe(): SessionHealthProbe {
  if (window.__vantorSessionHealth) return window.__vantorSessionHealth;
  const probe = createProbe();
  window.__vantorSessionHealth = probe;
  console.info('[session-health] probe ready — __vantorSessionHealth.help()');
  return probe;
}
