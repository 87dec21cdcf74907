// Whether a job runs one coding agent or two: noted from the host-turn
// contexts of its Roduzazed-driven turns (slot "a" or "b"), kept per job for
// the page's life and announced with the window event
// `vantor:roduzazed-slot-layout` on each change.
import { dispatchRoduzazedEvent, RODUZAZED_SLOT_LAYOUT_EVENT } from '../windowEvents';
import { KeyedTimer, pageClock } from './runClock';

export type SlotArchitecture = 'single' | 'dual';

export interface SlotTopology {
  readonly architecture: SlotArchitecture;
  /** The user's choice, when made. */
  readonly user: SlotArchitecture | null;
  readonly effective: SlotArchitecture;
  readonly bEverUsed: boolean;
}

export const SLOT_LAYOUT_EVENT = RODUZAZED_SLOT_LAYOUT_EVENT;
/** How long after the last noted slot the job's layout is decided. */
export const SLOT_WINDOW_MS = 120;

export const SINGLE_TOPOLOGY: SlotTopology = Object.freeze({ architecture: 'single', user: null, effective: 'single', bEverUsed: false });

const topologies = new Map<string, SlotTopology>();
const windows = new Map<string, { sawB: boolean; timer: KeyedTimer }>();
const listeners = new Set<() => void>();

function made(architecture: SlotArchitecture, user: SlotArchitecture | null, bEverUsed: boolean): SlotTopology {
  return Object.freeze({ architecture, user, effective: user === 'dual' || (user === null && architecture === 'dual') ? 'dual' : 'single', bEverUsed });
}

const same = (a: SlotTopology, b: SlotTopology) => a.architecture === b.architecture && a.user === b.user && a.effective === b.effective && a.bEverUsed === b.bEverUsed;

function announce(jobId: string, topology: SlotTopology): void {
  for (const listener of Array.from(listeners)) listener();
  dispatchRoduzazedEvent(RODUZAZED_SLOT_LAYOUT_EVENT, { jobId, ...topology });
}

function store(jobId: string, next: SlotTopology): void {
  const before = topologies.get(jobId) ?? SINGLE_TOPOLOGY;
  topologies.set(jobId, next);
  if (!same(before, next)) announce(jobId, next);
}

/** A job's architecture becomes `architecture`; an override "single" gives way when the job turns dual. */
function settle(jobId: string, architecture: SlotArchitecture, usedB: boolean): void {
  const before = topologies.get(jobId) ?? SINGLE_TOPOLOGY;
  const user = architecture === 'dual' && before.user === 'single' ? null : before.user;
  store(jobId, made(architecture, user, before.bEverUsed || usedB));
}

export function roduzazedSlotTopology(jobId: string): SlotTopology {
  return topologies.get(jobId.trim()) ?? SINGLE_TOPOLOGY;
}

/** Notes the slot of a Roduzazed-driven turn of the job; "b" makes the job dual at once. */
export function noteRoduzazedSlot(jobId: string, slot: string): void {
  const id = jobId.trim();
  if (!id) return;
  const isB = slot.trim().toLowerCase() === 'b';
  let open = windows.get(id);
  if (!open) {
    open = { sawB: false, timer: new KeyedTimer(pageClock) };
    windows.set(id, open);
  }
  if (isB) {
    open.sawB = true;
    settle(id, 'dual', true);
  }
  // Each noted slot pushes the window's close back.
  open.timer.stop();
  const window_ = open;
  open.timer.arm('close', SLOT_WINDOW_MS, () => {
    windows.delete(id);
    settle(id, window_.sawB ? 'dual' : 'single', false);
  });
}

/** The user's choice for the job (null drops it). */
export function setRoduzazedSlotOverride(jobId: string, user: SlotArchitecture | null): void {
  const id = jobId.trim();
  if (!id) return;
  const before = roduzazedSlotTopology(id);
  store(id, made(before.architecture, user, before.bEverUsed));
}

/** A cancelled or finished job: its topology forgotten and announced as single. */
export function forgetRoduzazedSlotTopology(jobId: string): void {
  const id = jobId.trim();
  if (!id) return;
  windows.get(id)?.timer.stop();
  windows.delete(id);
  topologies.delete(id);
  announce(id, SINGLE_TOPOLOGY);
}

export function subscribeSlotTopologies(listener: () => void): () => void {
  const entry = () => listener();
  listeners.add(entry);
  return () => {
    listeners.delete(entry);
  };
}

export function resetSlotTopologiesForTests(): void {
  for (const open of windows.values()) open.timer.stop();
  windows.clear();
  topologies.clear();
  listeners.clear();
}
