// The human gate store: every question and edit approval a running turn
// waits on, page-wide, until the user answers it in the chat's question card
// or approval bar, or the turn's abort signal releases it. Views read an
// immutable snapshot of the public gate records.
import { createListenerSet, type Listener } from '../../core/listeners';
import { yoloSwitch } from '../../llm/yoloSwitch';

export interface GateOption {
  readonly id: string;
  readonly label: string;
}

export interface GateQuestion {
  readonly id: string;
  readonly prompt: string;
  readonly options: readonly GateOption[];
  readonly allow_multiple?: boolean;
}

export interface GateOperation {
  readonly id: string;
  readonly kind: string;
  readonly toolName: string;
  readonly args: Record<string, unknown>;
  readonly mutationFlight: Record<string, unknown> | null;
  readonly paths: readonly string[];
  readonly targetCount: number;
  readonly description: string;
  readonly reasons: readonly string[];
  readonly requiresApprovalInYolo: boolean;
  /**
   * An edit opened before the core asks: the paths the finished call's arguments name, shown until the core's
   * request names its own (absent when there are none).
   */
  readonly paintedPaths?: readonly string[];
}

export interface HumanGate {
  readonly gateId: string;
  readonly kind: 'approval' | 'question';
  readonly threadId: string;
  readonly turnId: string;
  readonly operation?: GateOperation;
  readonly questions?: readonly GateQuestion[];
  readonly createdAt: number;
}

export interface GateDecision {
  approved: boolean;
  reason: string;
  note: string;
}

export type GateAnswer = { type: 'option'; optionIds: string[] } | { type: 'other'; text: string };
export type GateAnswers = Record<string, GateAnswer>;

export const NO_UUID = 'Human gate runtime requires crypto.randomUUID().';
export const OPERATION_NEEDS_ID = 'Operation approval requires an exact operation id and kind.';
export const QUESTION_SHAPE = 'ask_question requires an exact id, prompt, and at least two options per question.';
export const NO_QUESTIONS = 'ask_question requires at least one question.';
export const DUPLICATE_QUESTIONS = 'ask_question contains duplicate question ids.';

const isObject = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object' && !Array.isArray(value);
const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

function abortError(): Error {
  try {
    return new DOMException('Aborted', 'AbortError');
  } catch {
    const error = new Error('Aborted');
    error.name = 'AbortError';
    return error;
  }
}

function newGateId(): string {
  const crypto = (globalThis as { crypto?: { randomUUID?: () => string } }).crypto;
  if (!crypto || typeof crypto.randomUUID !== 'function') throw new Error(NO_UUID);
  return `human-gate-${crypto.randomUUID()}`;
}

// Operations.

function pathsOfList(list: unknown): unknown[] {
  return Array.isArray(list) ? list.map((entry) => (isObject(entry) ? entry.path : entry)) : [];
}

/** The operation's paths in their order of preference, trimmed, without block ids and duplicates. */
export function operationPaths(raw: Record<string, unknown>): string[] {
  const args = isObject(raw.args) ? raw.args : {};
  const flight = isObject(raw.mutationFlight) ? raw.mutationFlight : {};
  const argFiles = Array.isArray(args.files) ? args.files : args.edits;
  const candidates: unknown[] = [
    ...(Array.isArray(raw.paths) ? raw.paths : []),
    ...(Array.isArray(flight.paths) ? flight.paths : []),
    ...pathsOfList(flight.files),
    ...pathsOfList(argFiles),
    ...pathsOfList(args.blockEdits),
    ...pathsOfList(args.newFileCreations),
    args.path,
    ...(Array.isArray(args.paths) ? args.paths : []),
  ];
  const out: string[] = [];
  for (const candidate of candidates) {
    const path = text(candidate);
    if (!path || path.startsWith('editable_block_id_') || out.includes(path)) continue;
    out.push(path);
  }
  return out;
}

export function normalizeOperation(raw: unknown): GateOperation {
  const input = isObject(raw) ? raw : {};
  const id = text(input.id);
  const kind = text(input.kind);
  if (!id || !kind) throw new Error(OPERATION_NEEDS_ID);
  const paths = operationPaths(input);
  const given = typeof input.targetCount === 'number' && Number.isFinite(input.targetCount) ? input.targetCount : 0;
  const painted = paintedPathsOf(input);
  return Object.freeze({
    id,
    kind,
    toolName: text(input.toolName),
    args: isObject(input.args) ? input.args : {},
    mutationFlight: isObject(input.mutationFlight) ? input.mutationFlight : null,
    paths: Object.freeze(paths),
    targetCount: Math.max(0, given, paths.length),
    description: kind === 'file-edit' ? paths.join(', ') : text(input.description),
    reasons: Object.freeze((Array.isArray(input.reasons) ? input.reasons : []).map(text).filter(Boolean)),
    requiresApprovalInYolo: input.requiresApprovalInYolo === true,
    ...(painted.length > 0 ? { paintedPaths: Object.freeze(painted) } : {}),
  });
}

function paintedPathsOf(input: Record<string, unknown>): string[] {
  const list = Array.isArray(input.paintedPaths) ? input.paintedPaths : [];
  return Array.from(new Set(list.map(text).filter(Boolean)));
}

/** The pending operation widened by a second request; the same object when nothing grew or changed. */
function widenOperation(current: GateOperation, raw: unknown): GateOperation {
  const next = normalizeOperation(raw);
  const paths = [...current.paths, ...next.paths.filter((path) => !current.paths.includes(path))];
  const targetCount = Math.max(current.targetCount, next.targetCount, paths.length);
  const input = isObject(raw) ? raw : {};
  const args = isObject(input.args) && Object.keys(input.args).length > 0 ? input.args : current.args;
  const mutationFlight = next.mutationFlight ?? current.mutationFlight;
  const description = current.kind === 'file-edit' ? paths.join(', ') : next.description || current.description;
  // The newest paint names the paths as the finished call does; an earlier one may have been of fewer.
  const painted = next.paintedPaths ?? current.paintedPaths;
  const changed =
    painted !== current.paintedPaths ||
    paths.length !== current.paths.length ||
    targetCount !== current.targetCount ||
    args !== current.args ||
    mutationFlight !== current.mutationFlight ||
    description !== current.description;
  if (!changed) return current;
  return Object.freeze({ ...current, paths: Object.freeze(paths), targetCount, args, mutationFlight, description, ...(painted ? { paintedPaths: painted } : {}) });
}

// Questions.

export function normalizeQuestions(raw: unknown): GateQuestion[] {
  const list = Array.isArray(raw) ? raw : [];
  if (list.length === 0) throw new Error(NO_QUESTIONS);
  const questions: GateQuestion[] = [];
  for (const entry of list) {
    const item = isObject(entry) ? entry : {};
    const id = text(item.id);
    const prompt = text(item.prompt);
    const options = Array.isArray(item.options) ? item.options : [];
    if (!id || !prompt || options.length < 2) throw new Error(QUESTION_SHAPE);
    const read: GateOption[] = [];
    for (const option of options) {
      const optionId = isObject(option) ? text(option.id) : '';
      const label = isObject(option) ? text(option.label) : '';
      if (!optionId || !label) throw new Error(`ask_question ${id} requires exact option ids and labels.`);
      if (read.some((seen) => seen.id === optionId)) throw new Error(`ask_question ${id} contains duplicate option ids.`);
      read.push(Object.freeze({ id: optionId, label }));
    }
    const question: GateQuestion = item.allow_multiple === true
      ? { id, prompt, options: Object.freeze(read), allow_multiple: true }
      : { id, prompt, options: Object.freeze(read) };
    questions.push(Object.freeze(question));
  }
  const ids = new Set(questions.map((question) => question.id));
  if (ids.size !== questions.length) throw new Error(DUPLICATE_QUESTIONS);
  return questions;
}

// The store.

interface PendingGate {
  gate: HumanGate;
  settle(value: GateDecision | GateAnswers): void;
  fail(reason: unknown): void;
  cleanups: (() => void)[];
}

const pending = new Map<string, PendingGate>();
/**
 * Each approval's decision while its turn may ask for the same operation again (an edit painted early and then
 * asked for by the core), by chat, turn and operation id, and the gate still waiting for it. Providers number
 * their calls per reply, so a later turn's operation may carry an earlier one's id: it is asked anew. A chat
 * keeps the decisions of its newest turn that asked only.
 */
const decisions = new Map<string, { promise: Promise<GateDecision>; gateId: string | null; chatId: string; turnId: string }>();
const decisionKey = (chatId: string, turnId: string, operationId: string) => `${chatId.trim()}\u0000${turnId.trim()}\u0000${operationId.trim()}`;

/** How many approval decisions are kept, over every chat. */
export const approvalDecisionCount = () => decisions.size;
const listeners = createListenerSet((error) => console.warn('[human-gates] listener failed:', error));
let snapshot: readonly HumanGate[] = Object.freeze([]);
let clock: () => number = () => Date.now();

function changed(): void {
  snapshot = Object.freeze(Array.from(pending.values(), (entry) => entry.gate));
  listeners.tell();
}

export function listHumanGates(): readonly HumanGate[] {
  return snapshot;
}

export function subscribeHumanGates(listener: Listener): () => void {
  return listeners.subscribe(listener);
}

function removeGate(gateId: string): PendingGate | null {
  const entry = pending.get(gateId);
  if (!entry) return null;
  pending.delete(gateId);
  for (const cleanup of entry.cleanups) cleanup();
  for (const decision of decisions.values()) if (decision.gateId === gateId) decision.gateId = null;
  changed();
  return entry;
}

function abortedDecision(): GateDecision {
  return { approved: false, reason: 'aborted', note: '' };
}

/** An aborted wait is no decision of the user's: the operation may be asked again. */
function forgetOperation(gate: HumanGate): void {
  const id = gate.operation?.id;
  if (id) decisions.delete(decisionKey(gate.threadId, gate.turnId, id));
}

function watchAbort(gateId: string, signal: AbortSignal | undefined, onAbort: () => void): void {
  if (!signal) return;
  const handler = () => onAbort();
  signal.addEventListener('abort', handler, { once: true });
  pending.get(gateId)?.cleanups.push(() => signal.removeEventListener('abort', handler));
}

interface OpenedGate<T> {
  gateId: string;
  promise: Promise<T>;
}

/** Makes a pending gate of the given kind and content under a fresh id; throws when no id can be made. */
function openGate<T extends GateDecision | GateAnswers>(
  content: { kind: 'approval'; operation: GateOperation } | { kind: 'question'; questions: readonly GateQuestion[] },
  chatId: string,
  turnId: string,
): OpenedGate<T> {
  const gateId = newGateId();
  const promise = new Promise<T>((resolve, reject) => {
    const gate: HumanGate = Object.freeze({ gateId, threadId: chatId.trim(), turnId: turnId.trim(), ...content, createdAt: clock() });
    pending.set(gateId, { gate, settle: (value) => resolve(value as T), fail: reject, cleanups: [] });
  });
  return { gateId, promise };
}

/** Releases a waiting approval whose turn was aborted. */
function abortApproval(gateId: string): void {
  const entry = removeGate(gateId);
  if (entry) forgetOperation(entry.gate);
  entry?.settle(abortedDecision());
}

/** Asks the user to approve an operation; the same operation id asked again gets the same decision. */
export function requestOperationApproval(operation: unknown, chatId: string, turnId: string, signal?: AbortSignal): Promise<GateDecision> {
  let record: GateOperation;
  try {
    record = normalizeOperation(operation);
  } catch (error) {
    return Promise.reject(error);
  }
  const key = decisionKey(chatId, turnId, record.id);
  const known = decisions.get(key);
  if (known) {
    const gate = known.gateId ? pending.get(known.gateId) : undefined;
    if (gate && gate.gate.operation) {
      const widened = widenOperation(gate.gate.operation, operation);
      if (widened !== gate.gate.operation) {
        gate.gate = Object.freeze({ ...gate.gate, operation: widened });
        changed();
      }
      const gateId = gate.gate.gateId;
      watchAbort(gateId, signal, () => abortApproval(gateId));
    }
    return known.promise;
  }
  if (signal?.aborted) return Promise.reject(abortError());
  let opened: OpenedGate<GateDecision>;
  try {
    opened = openGate<GateDecision>({ kind: 'approval', operation: record }, chatId, turnId);
  } catch (error) {
    return Promise.reject(error);
  }
  const { gateId, promise } = opened;
  // The chat's earlier turns will not ask again: their settled decisions go.
  for (const [other, decision] of decisions) {
    if (decision.chatId === chatId.trim() && decision.turnId !== turnId.trim() && decision.gateId === null) decisions.delete(other);
  }
  decisions.set(key, { promise, gateId, chatId: chatId.trim(), turnId: turnId.trim() });
  watchAbort(gateId, signal, () => abortApproval(gateId));
  changed();
  return promise;
}

/**
 * Withdraws the waiting approval of an operation the core no longer asks about: it ran, or it was
 * refused before anyone was asked. No decision is kept for it.
 */
export function withdrawOperationApproval(operationId: string, chatId: string, turnId: string): void {
  const gateId = decisions.get(decisionKey(chatId, turnId, operationId))?.gateId;
  if (gateId) abortApproval(gateId);
}

/** Asks the user one or more questions; resolves with the answers object. */
export function askQuestions(questions: unknown, chatId: string, turnId: string, signal?: AbortSignal): Promise<GateAnswers> {
  let list: GateQuestion[];
  try {
    list = normalizeQuestions(questions);
  } catch (error) {
    return Promise.reject(error);
  }
  if (signal?.aborted) return Promise.reject(abortError());
  let opened: OpenedGate<GateAnswers>;
  try {
    opened = openGate<GateAnswers>({ kind: 'question', questions: Object.freeze(list) }, chatId, turnId);
  } catch (error) {
    return Promise.reject(error);
  }
  const { gateId, promise } = opened;
  watchAbort(gateId, signal, () => {
    const entry = removeGate(gateId);
    entry?.fail(abortError());
  });
  changed();
  return promise;
}

/** Settles a pending gate; false when none is pending under that id. */
export function resolveHumanGate(gateId: string, value?: Partial<GateDecision> | GateAnswers | null): boolean {
  const entry = removeGate(gateId);
  if (!entry) return false;
  if (entry.gate.kind === 'approval') {
    const decision = (isObject(value) ? value : {}) as Partial<GateDecision>;
    entry.settle({ approved: decision.approved === true, reason: text(decision.reason), note: text(decision.note) });
  } else {
    entry.settle(isObject(value) ? (value as GateAnswers) : {});
  }
  return true;
}

/** Approves every pending approval of the chat that YOLO mode may answer. */
export function approvePendingForYolo(chatId: string): void {
  const id = chatId.trim();
  for (const entry of Array.from(pending.values())) {
    const gate = entry.gate;
    if (gate.kind !== 'approval' || gate.threadId !== id || gate.operation?.requiresApprovalInYolo) continue;
    resolveHumanGate(gate.gateId, { approved: true, reason: 'yolo_mode' });
  }
}

// Turning a chat's YOLO mode on answers its waiting approvals, which live here: the store loads with
// the first turn that can ask for one, and the switch knows it from then on.
yoloSwitch.setApprover(approvePendingForYolo);

export function resetHumanGatesForTests(options: { clock?: () => number } = {}): void {
  pending.clear();
  decisions.clear();
  listeners.clear();
  snapshot = Object.freeze([]);
  clock = options.clock ?? (() => Date.now());
}
