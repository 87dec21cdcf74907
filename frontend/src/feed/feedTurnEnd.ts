// A turn's end in its feed: the running tools settled (a streamed edit start
// that applied nothing removed, a stopped edit's untouched files failed, the
// app's own checks done quietly), and the running edits finished by the raw
// results the turn's end brings.
import type { EditObservation } from './editObservation';
import { classifyItem, isObject, isToolItem, itemSignature, metaOf, text, type FeedItem } from './feedItem';
import { isFinalToolStatus } from './itemMerge';
import { turnItems } from './feedLists';
import { isStreamedStart, removeFrom, setItem, toolCallKey } from './feedRows';
import type { Feed } from './feedState';
import { flightRecord, readFlight } from './mutationFlight';
import { isFileMutationTool } from './toolNames';

function appliedSomething(item: FeedItem): boolean {
  const observation: EditObservation = isObject(item.observation) ? item.observation : {};
  if (Array.isArray(observation.completed_changes) && observation.completed_changes.length > 0) return true;
  const flight = readFlight(observation.mutationFlight);
  if (flight) {
    if ((flight.completedCount ?? 0) > 0) return true;
    if (flight.files.some((file) => file.stage === 'applied')) return true;
  }
  return false;
}

const INTERNAL_CHECK_FLAGS = ['postEditVerify', 'syntheticPostEditCheck', 'automaticBuildCheck', 'syntheticAutomaticBuildCheck', 'automaticRenderCheck', 'syntheticAutomaticRenderCheck'];

function quietlyDone(item: FeedItem): boolean {
  const meta = metaOf(item);
  const observation = isObject(item.observation) ? item.observation : {};
  if (meta.internalOnly === true || observation.internalOnly === true || meta.architectureOwned === true) return true;
  return INTERNAL_CHECK_FLAGS.some((flag) => meta[flag] === true || observation[flag] === true);
}

export function settleTools(feed: Feed, turnId: string, options: { status?: string; error?: string; mutationsOnly?: boolean }): boolean {
  const status = options.status ?? 'error';
  let changed = false;
  const candidates = turnId ? turnItems(feed, turnId) : feed.order.map((id) => feed.byId.get(id)!);
  const running = candidates.filter((item) => item && isToolItem(item) && item.status === 'running');
  for (const item of running) {
    const mutation = isFileMutationTool(item.name);
    if (options.mutationsOnly && !mutation) continue;
    const meta: Record<string, unknown> = { ...metaOf(item), pending: false, streaming: false };
    delete meta.mutationBatchPhase;
    delete meta.streamedToolStart;
    delete meta.streamedSemanticToolStart;
    let next: FeedItem;
    if (feed.current && quietlyDone(item)) {
      next = { ...item, status: 'done', error: undefined, metadata: meta };
    } else if (mutation) {
      if (!appliedSomething(item) && isStreamedStart(item)) {
        const key = toolCallKey(item);
        const sibling = feed.order.some((id) => {
          const other = feed.byId.get(id);
          return other && other.id !== item.id && isToolItem(other) && toolCallKey(other) === key && appliedSomething(other);
        });
        if (!sibling) {
          removeFrom(feed, item.id);
          changed = true;
          continue;
        }
      }
      const stopped = status === 'stopped';
      const finalStatus = stopped ? 'stopped' : 'done';
      const observation: Record<string, unknown> = isObject(item.observation) ? { ...item.observation } : {};
      const flight = readFlight(observation.mutationFlight);
      if (flight) {
        flight.status = finalStatus;
        if (stopped) for (const file of flight.files) if (file.stage !== 'applied') file.stage = 'error';
        observation.mutationFlight = flightRecord(flight);
      }
      next = {
        ...item,
        status: finalStatus,
        observation,
        metadata: meta,
        error: stopped ? text(options.error) || text(item.error) || 'Stopped by user.' : item.error,
      };
    } else {
      next = { ...item, status, error: options.error ?? item.error, metadata: meta };
    }
    const classified = Object.freeze(classifyItem(next, item)) as FeedItem;
    setItem(feed, item.id, classified);
    feed.changed.add(item.id);
    feed.signatures.set(item.id, itemSignature(classified, { current: feed.current }));
    changed = true;
  }
  return changed;
}

/** Raw `tool_result` events of file-mutation tools finish the turn's running mutation items with the same call key; whether any did. */
export function finishToolResults(feed: Feed, turnId: string, rawEvents: unknown): boolean {
  if (!Array.isArray(rawEvents)) return false;
  const finals = new Map<string, FeedItem>();
  for (const event of rawEvents) {
    if (!isObject(event) || (event.type !== 'tool_result' && event.kind !== 'tool_result')) continue;
    const item = event as FeedItem;
    if (!isFileMutationTool(item.name) || !isFinalToolStatus(item.status)) continue;
    finals.set(toolCallKey(item), item);
  }
  if (finals.size === 0) return false;
  let changed = false;
  for (const item of turnItems(feed, turnId)) {
    const id = item.id;
    if (!isToolItem(item) || item.status !== 'running') continue;
    if (!isFileMutationTool(item.name)) continue;
    const final = finals.get(toolCallKey(item));
    if (!final) continue;
    const next: FeedItem = {
      ...item,
      status: final.status,
      result: final.result,
      displayResult: final.displayResult,
      error: final.error,
      observation: isObject(final.observation) ? final.observation : item.observation,
      metadata: { ...metaOf(item), ...metaOf(final), pending: false, streaming: false },
    };
    const classified = Object.freeze(classifyItem(next, item)) as FeedItem;
    setItem(feed, id, classified);
    feed.changed.add(id);
    feed.signatures.set(id, itemSignature(classified, { current: feed.current }));
    changed = true;
  }
  return changed;
}
