// Where the floating side chats sit: per chat {x, y, w, h, docked} under
// `vantor.sideChatPip.v2`, the default place of a new panel, the limits that
// keep every panel reachable, and the corner snap after a drag.
import { readLocalJson, removeLocal, writeLocal } from '../core/storage';

export const PIP_KEY = 'vantor.sideChatPip.v2';
export const LEGACY_PIP_KEY = 'vantor.sideChatPip.v1';

export interface PipGeometry {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface PipEntry extends PipGeometry {
  docked: boolean;
}

export const DEFAULT_W = 380;
export const DEFAULT_H = 520;
const MIN_W = 320;
const MIN_H = 360;
const REACHABLE = 140;
const STEP = 40;
const NEAR = 12;
const MAX_NUDGES = 12;
const EDGE = 16;
export const SNAP_DISTANCE = 29;

const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

export function readPipEntries(): Record<string, PipEntry> {
  const raw = readLocalJson(PIP_KEY);
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return {};
  const out: Record<string, PipEntry> = {};
  for (const [id, value] of Object.entries(raw as Record<string, unknown>)) {
    const entry = (value ?? {}) as Record<string, unknown>;
    if (finite(entry.x) && finite(entry.y) && finite(entry.w) && finite(entry.h)) {
      out[id] = { x: entry.x, y: entry.y, w: entry.w, h: entry.h, docked: entry.docked === true };
    }
  }
  return out;
}

function writePipEntries(entries: Record<string, PipEntry>): void {
  writeLocal(PIP_KEY, JSON.stringify(entries));
  removeLocal(LEGACY_PIP_KEY);
}

export function savePipGeometry(chatId: string, geometry: PipGeometry): void {
  const entries = readPipEntries();
  entries[chatId] = { ...geometry, docked: entries[chatId]?.docked ?? false };
  writePipEntries(entries);
}

/** Sets the docked flag of a chat's entry (an entry without geometry gets none written). */
export function setPipDocked(chatId: string, docked: boolean): void {
  const entries = readPipEntries();
  const entry = entries[chatId];
  if (!entry) {
    if (!docked) return;
    // Keep the flag with a default place so the next float knows it was docked.
    entries[chatId] = { ...defaultGeometry(0, window.innerWidth, window.innerHeight), docked };
  } else entries[chatId] = { ...entry, docked };
  writePipEntries(entries);
}

export function deletePipEntry(chatId: string): void {
  const entries = readPipEntries();
  if (!(chatId in entries)) return;
  delete entries[chatId];
  writePipEntries(entries);
}

/** The chats whose entry says they were left floating. */
export function floatingPipIds(): Set<string> {
  return new Set(Object.entries(readPipEntries()).filter(([, entry]) => !entry.docked).map(([id]) => id));
}

export function dockedPipIds(): Set<string> {
  return new Set(Object.entries(readPipEntries()).filter(([, entry]) => entry.docked).map(([id]) => id));
}

/** The earlier single-panel form, read when it is the only panel open and has no entry of its own. */
export function legacyPipGeometry(): PipGeometry | null {
  const raw = readLocalJson(LEGACY_PIP_KEY) as Record<string, unknown> | null;
  if (!raw || !finite(raw.x) || !finite(raw.y) || !finite(raw.w) || !finite(raw.h)) return null;
  return { x: raw.x, y: raw.y, w: raw.w, h: raw.h };
}

export function defaultGeometry(stackIndex: number, viewportW: number, viewportH: number): PipGeometry {
  return {
    x: Math.max(16, viewportW - DEFAULT_W - 28 - STEP * stackIndex),
    y: Math.max(16, viewportH - DEFAULT_H - 36 - STEP * stackIndex),
    w: DEFAULT_W,
    h: DEFAULT_H,
  };
}

const clamp = (value: number, low: number, high: number) => Math.min(Math.max(value, low), high);

/** Keeps the size within its limits and at least 140 px of the panel inside the view. */
export function clampGeometry(geometry: PipGeometry, viewportW: number, viewportH: number): PipGeometry {
  const w = clamp(geometry.w, MIN_W, Math.max(MIN_W, viewportW - 32));
  const h = clamp(geometry.h, MIN_H, Math.max(MIN_H, viewportH - 32));
  const minX = -(w - REACHABLE);
  const x = clamp(geometry.x, minX, Math.max(minX, viewportW - REACHABLE));
  const y = clamp(geometry.y, 0, Math.max(0, viewportH - 48));
  return { x, y, w, h };
}

/**
 * The whole panel inside the view: its size within the limits and the view (16 px to spare on each
 * side when there is room), its place moved in until every edge, header and composer included, shows.
 */
export function fitInside(geometry: PipGeometry, viewportW: number, viewportH: number): PipGeometry {
  const minW = Math.min(MIN_W, viewportW);
  const minH = Math.min(MIN_H, viewportH);
  const w = clamp(geometry.w, minW, Math.max(minW, viewportW - 32));
  const h = clamp(geometry.h, minH, Math.max(minH, viewportH - 32));
  return { x: clamp(geometry.x, 0, Math.max(0, viewportW - w)), y: clamp(geometry.y, 0, Math.max(0, viewportH - h)), w, h };
}

/** Moves a new panel 40 px up and left while it lies within 12 px of another panel, at most 12 times, stopping at (16, 16). */
export function offsetFromOthers(geometry: PipGeometry, others: readonly PipGeometry[]): PipGeometry {
  let { x, y } = geometry;
  for (let nudge = 0; nudge < MAX_NUDGES; nudge += 1) {
    const near = others.some((other) => Math.abs(other.x - x) <= NEAR && Math.abs(other.y - y) <= NEAR);
    if (!near || (x <= EDGE && y <= EDGE)) break;
    x = Math.max(EDGE, x - STEP);
    y = Math.max(EDGE, y - STEP);
  }
  return { ...geometry, x, y };
}

/** After a drag: the nearest corner (16 px in) when it lies closer than 29 px. */
export function snapToCorner(geometry: PipGeometry, viewportW: number, viewportH: number): PipGeometry {
  const corners = [
    { x: EDGE, y: EDGE },
    { x: viewportW - geometry.w - EDGE, y: EDGE },
    { x: EDGE, y: viewportH - geometry.h - EDGE },
    { x: viewportW - geometry.w - EDGE, y: viewportH - geometry.h - EDGE },
  ];
  let best: { x: number; y: number } | null = null;
  let bestDistance = Infinity;
  for (const corner of corners) {
    const distance = Math.hypot(corner.x - geometry.x, corner.y - geometry.y);
    if (distance < bestDistance) {
      best = corner;
      bestDistance = distance;
    }
  }
  return best && bestDistance < SNAP_DISTANCE ? { ...geometry, x: best.x, y: best.y } : geometry;
}

export type ResizeEdge = 'n' | 's' | 'e' | 'w' | 'ne' | 'nw' | 'se' | 'sw';

/** The geometry after dragging a resize handle by (dx, dy), within the size limits. */
export function resizeGeometry(start: PipGeometry, edge: ResizeEdge, dx: number, dy: number, viewportW: number, viewportH: number): PipGeometry {
  const maxW = Math.max(MIN_W, viewportW - 32);
  const maxH = Math.max(MIN_H, viewportH - 32);
  let { x, y, w, h } = start;
  if (edge.includes('e')) w = clamp(start.w + dx, MIN_W, maxW);
  if (edge.includes('s')) h = clamp(start.h + dy, MIN_H, maxH);
  if (edge.includes('w')) {
    w = clamp(start.w - dx, MIN_W, maxW);
    x = start.x + (start.w - w);
  }
  if (edge.includes('n')) {
    h = clamp(start.h - dy, MIN_H, maxH);
    y = start.y + (start.h - h);
  }
  return { x, y, w, h };
}
