// The transcript's blocks: a chat's items grouped into user messages,
// assistant and Roduzazed blocks, preparation rows and cards of their own,
// regrouped incrementally while a reply streams; and what a block shows (its
// model, its usage, whether it has visible content).
import { isObject, isReasoningItem, metaOf, text, type FeedItem } from '../../../feed/feedItem';
import { isLiveItem, knownSharedStart } from '../../../feed/feedStore';
import { readUsage, type UsageRecord } from '../../../feed/itemMerge';
import { sessionOfItem, sessionOfMetadata } from '../../../roduzazed/coding/sessionCards';

export type BlockRole = 'user' | 'assistant' | 'roduzazed' | 'roduzazed_prep' | 'system' | string;

export interface ReasoningAdornment {
  item: FeedItem;
  kind: 'reasoning';
  anchor: 'after_latest_visible_turn_row';
  lifecycle: 'streaming';
}

export interface Block {
  readonly id: string;
  readonly role: BlockRole;
  readonly items: readonly FeedItem[];
  readonly rows: readonly FeedItem[];
  readonly liveAdornment: ReasoningAdornment | null;
}

const isPrepRow = (item: FeedItem) => {
  const kind = metaOf(item).specialtyKind;
  return kind === 'prep_notice' || kind === 'prep_failure';
};
const isRoduzazedWritten = (item: FeedItem) => metaOf(item).humanProxy === true || metaOf(item).actor === 'roduzazed';
const isTextOrTool = (item: FeedItem) => item.type === 'text' || item.type === 'tool';
const MERGEABLE = new Set(['assistant', 'roduzazed', 'roduzazed_prep']);

function roleFor(item: FeedItem): BlockRole {
  if (isPrepRow(item)) return 'roduzazed_prep';
  if (isTextOrTool(item)) return isRoduzazedWritten(item) ? 'roduzazed' : 'assistant';
  return text(item.type) || text(item.role) || 'assistant';
}

const isStreamingReasoning = (item: FeedItem) => {
  const meta = metaOf(item);
  return isReasoningItem(item) && (meta.turnCompletedAt === undefined || meta.turnCompletedAt === null) && (meta.streaming === true || meta.pending === true);
};

function makeBlock(role: BlockRole, items: readonly FeedItem[]): Block {
  const drawsRows = role === 'assistant' || role === 'roduzazed';
  const rows = drawsRows ? items.filter((item) => !isReasoningItem(item)) : items;
  let adornment: ReasoningAdornment | null = null;
  if (drawsRows) {
    const streaming = items.filter(isStreamingReasoning);
    const last = streaming[streaming.length - 1];
    if (last) adornment = { item: last, kind: 'reasoning', anchor: 'after_latest_visible_turn_row', lifecycle: 'streaming' };
  }
  const firstText = role === 'assistant' ? items.find((item) => item.type === 'text' && !isReasoningItem(item) && item.id) : undefined;
  return Object.freeze({ id: firstText?.id ?? items[0]?.id ?? '', role, items: Object.freeze([...items]), rows: Object.freeze(rows), liveAdornment: adornment });
}

/** Groups items[from, to) onto the blocks; `ends[i]` is the item count up to the end of block i. */
function appendRange(blocks: Block[], ends: number[], items: readonly FeedItem[], from: number, to: number): void {
  let i = from;
  while (i < to) {
    const role = roleFor(items[i]);
    const last = blocks[blocks.length - 1];
    const merging = MERGEABLE.has(role) && last !== undefined && last.role === role;
    // The run of items that join this block, made into one block at once.
    let end = i + 1;
    if (MERGEABLE.has(role)) while (end < to && roleFor(items[end]) === role) end += 1;
    const run = items.slice(i, end);
    if (merging) {
      blocks[blocks.length - 1] = makeBlock(role, [...last.items, ...run]);
      ends[ends.length - 1] = end;
    } else {
      blocks.push(makeBlock(role, run));
      ends.push(end);
    }
    i = end;
  }
}

export interface Grouping {
  items: readonly FeedItem[];
  blocks: readonly Block[];
  /** For each block, how many items lie up to its end. */
  ends: readonly number[];
  /** The blocks and ends as plain arrays, to copy the kept ones from (a frozen array copies by the engines' slow path). */
  rows?: { blocks: readonly Block[]; ends: readonly number[] };
}

/**
 * The blocks of the items. With the previous grouping, the blocks that end
 * before the first item that differs are kept as they are (the same objects)
 * and only the items from there on are grouped again.
 */
export function groupBlocks(items: readonly FeedItem[], previous: Grouping | null = null): Grouping {
  if (previous && previous.items === items) return previous;
  let kept = 0;
  if (previous) {
    const limit = Math.min(previous.items.length, items.length);
    // The store may know how far the two lists agree; from there on they are compared.
    let same = Math.min(limit, knownSharedStart(previous.items, items));
    while (same < limit && previous.items[same] === items[same]) same += 1;
    // Blocks ending at or before the first difference stand as they are (found from the end: most changes are there).
    kept = previous.ends.length;
    while (kept > 0 && previous.ends[kept - 1] > same) kept -= 1;
  }
  const rows = previous?.rows ?? (previous ? { blocks: Array.from(previous.blocks), ends: Array.from(previous.ends) } : null);
  const blocks: Block[] = rows ? rows.blocks.slice(0, kept) : [];
  const ends: number[] = rows ? rows.ends.slice(0, kept) : [];
  appendRange(blocks, ends, items, ends.length > 0 ? ends[ends.length - 1] : 0, items.length);
  return { items, blocks: Object.freeze(blocks.slice()), ends: Object.freeze(ends.slice()), rows: { blocks, ends } };
}

function keptWhileRunning(item: FeedItem, runTurnId: string): boolean {
  if (text(item.turnId) !== runTurnId) return true;
  const role = text(item.role) || text(item.type);
  return role === 'user' || role === 'roduzazed' || item.type === 'system' || metaOf(item).turnCompletedAt !== undefined;
}

/**
 * Drops, from the sealed part, items of the active run that are not the user's and not completed. With the
 * run's own items (`runItems`), the sealed items stand as they are unless one of those is sealed and dropped,
 * so a long chat's sealed items are not walked while its turn runs.
 */
export function sealedForBlocks(items: readonly FeedItem[], runTurnId: string, runItems?: readonly FeedItem[]): readonly FeedItem[] {
  if (!runTurnId) return items;
  if (runItems && runItems.every((item) => keptWhileRunning(item, runTurnId) || isLiveItem(item, runTurnId))) return items;
  const keep = items.filter((item) => keptWhileRunning(item, runTurnId));
  return keep.length === items.length ? items : keep;
}

/** Only the run from the last settled session card on (the Roduzazed run view). */
export function collapseRoduzazedRun(blocks: readonly Block[]): Block[] {
  const sessionStatus = (block: Block) => {
    const item = block.items[0];
    return block.role === 'system' && metaOf(item).specialtyKind === 'roduzazed_session' ? text(sessionOfItem(item)?.status) || 'started' : null;
  };
  let from = -1;
  blocks.forEach((block, index) => {
    const status = sessionStatus(block);
    if (status && status !== 'started' && status !== 'resumed') from = index;
  });
  if (from < 0) return [];
  return blocks.slice(from).filter((block, index) => {
    if (index === 0) return true;
    if (block.role === 'roduzazed' || block.role === 'roduzazed_prep') return false;
    if (block.items.some(isRoduzazedWritten)) return false;
    const status = sessionStatus(block);
    return !(status === 'started' || status === 'resumed');
  });
}

// What a block shows.

/**
 * The reasoning a block keeps once it no longer streams, in order and each text once: the reasoning
 * items that stopped streaming, and the reasoning a stored reply carries.
 */
export function blockReasoning(block: Block): string[] {
  if (block.role !== 'assistant' && block.role !== 'roduzazed') return [];
  const out: string[] = [];
  for (const item of block.items) {
    const value = isReasoningItem(item) ? (isStreamingReasoning(item) ? '' : item.content) : item.type === 'text' ? (item as { reasoning?: unknown }).reasoning : '';
    const shown = typeof value === 'string' ? value.trim() : '';
    if (shown && !out.includes(shown)) out.push(shown);
  }
  return out;
}

export const isSettledBlock = (block: Block) => block.items.some((item) => metaOf(item).turnCompletedAt !== undefined && metaOf(item).turnCompletedAt !== null);

const hasText = (item: FeedItem | undefined) => typeof item?.content === 'string' && item.content.trim() !== '';

export function hasVisibleContent(block: Block): boolean {
  const first = block.items[0];
  if (block.role === 'roduzazed_prep') return false;
  if (block.role === 'system' || block.role === 'user') {
    if (metaOf(first).specialtyKind === 'roduzazed_session') {
      const status = text(sessionOfMetadata(metaOf(first))?.status);
      return status !== '' && status !== 'started';
    }
    return hasText(first);
  }
  return block.items.some((item) => item.type === 'tool' || item.type === 'pending' || hasText(item) || metaOf(item).pending === true || metaOf(item).streaming === true);
}

/** A block that is a Roduzazed session card with the status "started". */
export function isStartedSessionBlock(block: Block): boolean {
  const first = block.items[0];
  if (block.role !== 'system' || metaOf(first).specialtyKind !== 'roduzazed_session') return false;
  return text(sessionOfMetadata(metaOf(first))?.status) === 'started';
}

function traceModel(trace: unknown): string {
  if (!isObject(trace)) return '';
  const response = isObject(trace.response) ? trace.response : {};
  const request = isObject(trace.request) ? trace.request : {};
  return text(response.model) || text(trace.responseModel) || text(trace.model) || text(request.model) || text(trace.requestedModel);
}

const tracesOf = (item: FeedItem | undefined): unknown[] => (Array.isArray(metaOf(item).modelCallTraces) ? (metaOf(item).modelCallTraces as unknown[]) : []);

/** The block's usage item: the first with usage, else with traces, else with a model, else with a completion time, else the first. */
export function usageItem(block: Block): FeedItem | undefined {
  const find = (test: (item: FeedItem) => boolean) => block.items.find(test);
  return (
    find((item) => readUsage(metaOf(item).usage) !== null) ??
    find((item) => tracesOf(item).length > 0) ??
    find((item) => Boolean(text(metaOf(item).model) || text(item.model))) ??
    find((item) => metaOf(item).turnCompletedAt !== undefined) ??
    block.items[0]
  );
}

/** The block's model, newest traces first; the run's model for the active block. */
export function blockModel(block: Block, runModel = ''): string {
  const newest = (traces: unknown[]) => {
    for (let i = traces.length - 1; i >= 0; i -= 1) {
      const model = traceModel(traces[i]);
      if (model) return model;
    }
    return '';
  };
  const own = usageItem(block);
  const fromOwn = newest(tracesOf(own));
  if (fromOwn) return fromOwn;
  for (let i = block.items.length - 1; i >= 0; i -= 1) {
    const model = newest(tracesOf(block.items[i]));
    if (model) return model;
  }
  const usageModel = text(own?.model);
  if (usageModel) return usageModel;
  for (const item of block.items) {
    const model = text(metaOf(item).model) || text(item.model);
    if (model) return model;
  }
  return runModel;
}

export const modelShortName = (model: string) => model.split('/').filter(Boolean).pop() || 'Agent';

/** The usage a settled block shows: the item usage with the most tokens, else the longest trace list summed. */
export function blockUsage(block: Block): UsageRecord | null {
  let best: UsageRecord | null = null;
  for (const item of block.items) {
    const usage = readUsage(metaOf(item).usage);
    if (usage && (!best || usage.total_tokens > best.total_tokens)) best = usage;
  }
  if (best) return best;
  let longest: unknown[] = [];
  for (const item of block.items) if (tracesOf(item).length > longest.length) longest = tracesOf(item);
  let sum: UsageRecord | null = null;
  let cost: number | undefined;
  for (const trace of longest) {
    if (!isObject(trace)) continue;
    const response = isObject(trace.response) ? trace.response : {};
    const usage = readUsage(response.usage ?? trace.usage);
    if (!usage) continue;
    if (usage.cost !== undefined) cost = (cost ?? 0) + usage.cost;
    sum = sum
      ? {
          prompt_tokens: sum.prompt_tokens + usage.prompt_tokens,
          completion_tokens: sum.completion_tokens + usage.completion_tokens,
          total_tokens: sum.total_tokens + usage.total_tokens,
          cached_tokens: sum.cached_tokens + usage.cached_tokens,
          fresh_prompt_tokens: sum.fresh_prompt_tokens + usage.fresh_prompt_tokens,
        }
      : { ...usage, cost: undefined };
  }
  if (sum && cost !== undefined) sum.cost = cost;
  if (sum && sum.cost === undefined) delete sum.cost;
  return sum;
}

/** The block's text items joined by blank lines. */
export function blockText(block: Block): string {
  return block.items
    .filter((item) => item.type === 'text' && !isReasoningItem(item) && hasText(item))
    .map((item) => String(item.content).trim())
    .join('\n\n');
}

// Paging.

export const PAGE_SIZE = 13;

/** Blocks a transcript at its end may hold before it lets go of its earlier turns, and how many it keeps then. */
export const LET_GO_AT = 4 * PAGE_SIZE;
export const KEPT_WHEN_LETTING_GO = 2 * PAGE_SIZE;

/**
 * Where a long transcript's earlier turns can be let go of: before the last user message that leaves at
 * least KEPT_WHEN_LETTING_GO blocks after it (whole turns go, and the blocks after it group as before),
 * once it holds LET_GO_AT blocks; null when it holds fewer or has no such message.
 */
export function earlierCut(blocks: readonly Block[]): { firstKeptId: string; blocks: number } | null {
  if (blocks.length < LET_GO_AT) return null;
  for (let index = blocks.length - KEPT_WHEN_LETTING_GO; index > 0; index -= 1) {
    const block = blocks[index];
    if (block.role !== 'user') continue;
    const first = block.items[0];
    return first ? { firstKeptId: first.id, blocks: index } : null;
  }
  return null;
}

export function loadEarlierLabel(hidden: number): string {
  return `Load ${Math.min(PAGE_SIZE, hidden)} earlier (${hidden} hidden)`;
}

// User messages.

/** The shown text of a user message: attached file sections removed, and everything from "# User-Attached Files" cut. */
export function userShownText(content: string): { text: string; fileNames: string[] } {
  const fileNames: string[] = [];
  let out = content.replace(/--- File: (.+?) ---[\s\S]*?--- End File: \1 ---/g, (_match, name: string) => {
    fileNames.push(name.trim());
    return '';
  });
  const heading = out.indexOf('# User-Attached Files');
  if (heading >= 0) out = out.slice(0, heading);
  return { text: out.trim(), fileNames };
}
