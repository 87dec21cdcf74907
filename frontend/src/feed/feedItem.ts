// One feed item, the unit of every transcript: its fields, its
// classification (entry kind, lifecycle, visibility, presentation) and the
// change signature that tells whether an update changes anything a view shows.
import type { KeysOf } from '../core/pageRecords';
import type { TokenUsage } from '../core/pageRecords.generated';

export interface FeedItem {
  id: string;
  type?: string;
  role?: string;
  threadId?: string;
  turnId?: string;
  content?: string;
  status?: string;
  name?: string;
  args?: Record<string, unknown>;
  observation?: Record<string, unknown>;
  result?: unknown;
  displayResult?: unknown;
  error?: unknown;
  label?: string;
  wireKind?: string;
  createdAt?: string | number;
  images?: unknown;
  metadata?: Record<string, unknown>;
  eventIndex?: number;
  turnOrdinal?: number;
  payload?: unknown;
  visibility?: string;
  presentation?: string;
  entryKind?: string;
  lifecycle?: 'active' | 'sealed';
  revision?: number;
  [key: string]: unknown;
}

export const isObject = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object' && !Array.isArray(value);
export const text = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');

export const metaOf = (item: FeedItem | null | undefined): Record<string, unknown> => (isObject(item?.metadata) ? item!.metadata! : {});

/** A reasoning row: live kind "reasoning" or the reasoning flag. */
export function isReasoningItem(item: FeedItem): boolean {
  const meta = metaOf(item);
  return meta.liveKind === 'reasoning' || meta.reasoning === true;
}

export const isUserItem = (item: FeedItem) => item.type === 'user' || item.role === 'user';
export const isSystemItem = (item: FeedItem) => item.type === 'system' || item.role === 'system';
export const isToolItem = (item: FeedItem) => item.type === 'tool';

/** A Roduzazed session card (an architecture card of that kind, or one carrying the session record). */
export function isRoduzazedSessionCard(item: FeedItem): boolean {
  const meta = metaOf(item);
  return meta.specialtyKind === 'roduzazed_session' || item.entryKind === 'roduzazed_session' || isObject(meta.roduzazedSession);
}

/**
 * A row only the window holds: a Roduzazed session card, a preparation step, or a row of a
 * Roduzazed wake. The thread's stored history has none of them, so a load keeps them.
 */
export function isWindowOnlyItem(item: FeedItem): boolean {
  const meta = metaOf(item);
  if (isRoduzazedSessionCard(item)) return true;
  if ((meta.specialtyKind === 'prep_notice' || meta.specialtyKind === 'prep_failure') && isObject(meta.prepStep)) return true;
  return meta.roduzazed === true && meta.actor === 'roduzazed' && meta.liteInterject !== true;
}

export function entryKindOf(item: FeedItem): string {
  const given = text(item.entryKind);
  if (given) return given;
  const specialty = text(metaOf(item).specialtyKind);
  if (specialty) return specialty;
  if (isReasoningItem(item)) return 'reasoning';
  if (isUserItem(item)) return 'user_message';
  if (isToolItem(item)) return 'tool_activity';
  if (isSystemItem(item)) return 'architecture_notice';
  return 'assistant_message';
}

export function lifecycleOf(item: FeedItem): 'active' | 'sealed' {
  if (isToolItem(item)) return item.status === 'running' ? 'active' : 'sealed';
  const meta = metaOf(item);
  return meta.pending === true || meta.streaming === true ? 'active' : 'sealed';
}

function presentationOf(item: FeedItem, entryKind: string): string {
  const given = text(item.presentation);
  if (given) return given;
  if (entryKind === 'tool_activity' || entryKind === 'roduzazed_session') return 'card';
  if (entryKind === 'architecture_notice') return 'inline';
  if (entryKind === 'reasoning') return 'adornment';
  return 'message';
}

/**
 * The item with its classification. `previous` is the stored version on an
 * update (its revision is raised by one); on insert the given revision stays
 * (default 0).
 */
export function classifyItem(item: FeedItem, previous?: FeedItem): FeedItem {
  const entryKind = entryKindOf(item);
  return {
    ...item,
    entryKind,
    lifecycle: lifecycleOf(item),
    revision: previous ? (previous.revision ?? 0) + 1 : typeof item.revision === 'number' ? item.revision : 0,
    visibility: text(item.visibility) || (entryKind === 'reasoning' ? 'user' : 'both'),
    presentation: presentationOf(item, entryKind),
  };
}

/** The classification fields an item carries only because the store computed them. */
export function withoutClassification(item: FeedItem): FeedItem {
  const { entryKind: _e, lifecycle: _l, revision: _r, visibility: _v, presentation: _p, ...rest } = item;
  return rest as FeedItem;
}

// Signatures.

/** FNV-1a of a text, as a short base-36 string. */
export function hashText(value: string): string {
  let hash = 0x811c9dc5;
  for (let i = 0; i < value.length; i += 1) {
    hash ^= value.charCodeAt(i);
    hash = Math.imul(hash, 0x01000193);
  }
  return (hash >>> 0).toString(36);
}

function serial(value: unknown): string {
  if (value === undefined || value === null) return '';
  if (typeof value === 'string') return value.length < 256 ? value : `${value.length}:${hashText(value)}`;
  try {
    const json = JSON.stringify(value);
    return json.length < 256 ? json : `${json.length}:${hashText(json)}`;
  } catch {
    return '?';
  }
}

function contentSig(content: unknown): string {
  const value = typeof content === 'string' ? content : '';
  if (value.length < 256) return value;
  return `${value.length}:${value.charCodeAt(0)}:${value.charCodeAt(value.length - 1)}`;
}

function usageSig(raw: unknown): string {
  if (!isObject(raw)) return '';
  const usage: KeysOf<TokenUsage> = raw;
  const count = (value: unknown) => (typeof value === 'number' ? value : '');
  return [usage.total_tokens, usage.prompt_tokens, usage.completion_tokens, usage.cached_tokens, usage.cost].map(count).join('/');
}

/** The parts of a tool item a card shows: label, wire kind, jobs, queries, command, paths, observation and its flight. */
function toolDigest(item: FeedItem): string {
  if (!isToolItem(item)) return '';
  return [item.label ?? '', item.wireKind ?? '', serial(item.args), serial(item.observation)].join('\u0001');
}

/**
 * The change signature of a classified item. The current-thread feed adds
 * the observation summary, the stdout length, the completed changes and the
 * transient flag.
 */
export function itemSignature(item: FeedItem, options: { current?: boolean } = {}): string {
  const meta = metaOf(item);
  const traces = Array.isArray(meta.modelCallTraces) ? meta.modelCallTraces.length : 0;
  const parts = [
    item.type ?? '',
    item.role ?? '',
    item.entryKind ?? '',
    item.lifecycle ?? '',
    item.visibility ?? '',
    item.presentation ?? '',
    contentSig(item.content),
    item.status ?? '',
    item.name ?? '',
    serial(item.result),
    serial(item.displayResult),
    serial(item.error),
    toolDigest(item),
    meta.pending === true ? 'p' : '',
    meta.streaming === true ? 's' : '',
    meta.stopped === true ? 'x' : '',
    serial(meta.turnCompletedAt),
    serial(meta.error),
    serial(meta.transportCode),
    serial(meta.feedLane),
    serial(meta.liveKind),
    usageSig(meta.usage),
    String(traces),
    serial(meta.model),
    serial(item.payload),
    serial(item.images),
    serial(item.createdAt),
  ];
  if (options.current) {
    const observation = isObject(item.observation) ? item.observation : {};
    parts.push(
      serial(observation.summary),
      String(typeof observation.stdout === 'string' ? observation.stdout.length : 0),
      serial(observation.completed_changes),
      meta.transient === true ? 't' : '',
    );
  }
  return parts.join('\u0000');
}
