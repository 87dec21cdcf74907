// The difference between two captures: every numeric figure that changed,
// largest change first.
import type { SessionHealthCapture } from './captureRecord';

export const NEED_TWO_CAPTURES = 'Need two captures to compare. Use baseline() then capture().';
const SKIPPED = new Set(['liveTerminalSessions', 'counters', 'href']);
const TOP = 25;

export interface FigureDelta {
  key: string;
  from: number;
  to: number;
  delta: number;
  pct: number;
}

export interface CaptureComparison {
  from: { at: string; label: string };
  to: { at: string; label: string };
  elapsedMs: number;
  topGrowth: FigureDelta[];
  allDeltas: FigureDelta[];
}

/** A capture's numeric figures under dotted keys ("dom.totalNodes"). */
export function numericFigures(value: unknown, prefix = '', into = new Map<string, number>()): Map<string, number> {
  if (typeof value === 'number' && Number.isFinite(value)) {
    if (prefix) into.set(prefix, value);
    return into;
  }
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return into;
  for (const [key, child] of Object.entries(value)) {
    if (SKIPPED.has(key)) continue;
    numericFigures(child, prefix ? `${prefix}.${key}` : key, into);
  }
  return into;
}

const oneDecimal = (value: number) => Math.round(value * 10) / 10;

export function figureDeltas(from: SessionHealthCapture, to: SessionHealthCapture): FigureDelta[] {
  const before = numericFigures(from);
  const after = numericFigures(to);
  const deltas: FigureDelta[] = [];
  for (const [key, next] of after) {
    const previous = before.get(key);
    if (previous === undefined || previous === next) continue;
    const delta = next - previous;
    deltas.push({ key, from: previous, to: next, delta, pct: previous === 0 ? 100 : oneDecimal((delta / Math.abs(previous)) * 100) });
  }
  return deltas.sort((a, b) => Math.abs(b.delta) - Math.abs(a.delta));
}

export function compareCaptures(from: SessionHealthCapture, to: SessionHealthCapture): CaptureComparison {
  const allDeltas = figureDeltas(from, to);
  return {
    from: { at: from.at, label: from.label },
    to: { at: to.at, label: to.label },
    elapsedMs: Date.parse(to.at) - Date.parse(from.at),
    topGrowth: allDeltas.slice(0, TOP),
    allDeltas,
  };
}

/** The capture a name picks: the newest with that label, or the one at that index; undefined when none. */
export function pickCapture(captures: readonly SessionHealthCapture[], name: string | number): SessionHealthCapture | undefined {
  if (typeof name === 'number') return Number.isInteger(name) ? captures[name] : undefined;
  for (let i = captures.length - 1; i >= 0; i -= 1) if (captures[i].label === name) return captures[i];
  return undefined;
}
