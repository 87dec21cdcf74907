// Tool events lose their file bodies before they enter the feed: each body
// is replaced by its length, so a long edit never sits in the page twice,
// and a read (streamed in by a turn or loaded with a chat) keeps only what
// its card names (the paths and their status), not the text it read, which
// the page would otherwise keep for every turn.
import { isObject } from './feedItem';
import { canonicalToolName } from './toolNames';

const length = (value: unknown) => (typeof value === 'string' ? value.length : 0);

function keep(entry: unknown, keys: readonly string[], body: string): unknown {
  if (!isObject(entry)) return entry;
  const out: Record<string, unknown> = {};
  for (const key of keys) if (entry[key] !== undefined) out[key] = entry[key];
  out.contentChars = typeof entry.contentChars === 'number' ? entry.contentChars : length(entry[body]);
  return out;
}

const EDIT_TOOLS = new Set(['files.make_edits', 'files.create_new', 'files.prepend_or_append_to_exact_match_text']);

function slimArgs(name: string, args: Record<string, unknown>): Record<string, unknown> {
  const out = { ...args };
  const raw = name.trim();
  if ((raw === 'newfile.create' || raw === 'file.create') && Array.isArray(args.files)) {
    out.files = args.files.map((entry) => keep(entry, ['path'], 'content'));
  }
  // "file.edit" and the edit tool it names keep only where each edit goes.
  if (canonicalToolName(raw) === 'files.make_edits' && Array.isArray(args.edits)) {
    out.edits = args.edits.map((entry) => {
      if (!isObject(entry)) return entry;
      const slim: Record<string, unknown> = {};
      if (entry.editable_block_id !== undefined) slim.editable_block_id = entry.editable_block_id;
      if (entry.path !== undefined) slim.path = entry.path;
      slim.replacementChars = typeof entry.replacementChars === 'number' ? entry.replacementChars : length(entry.replacement_text);
      return slim;
    });
  }
  if (EDIT_TOOLS.has(canonicalToolName(raw)) && raw !== 'file.edit' && raw !== 'file.create' && raw !== 'newfile.create' && !Array.isArray(args.edits)) {
    const hasBlocks = Array.isArray(args.blockEdits);
    const hasCreations = Array.isArray(args.newFileCreations);
    if (hasBlocks) out.blockEdits = (args.blockEdits as unknown[]).map((entry) => keep(entry, ['editable_block_id', 'op', 'import_statements'], 'content'));
    if (hasCreations) out.newFileCreations = (args.newFileCreations as unknown[]).map((entry) => keep(entry, ['path'], 'content'));
    if (!hasBlocks && !hasCreations && typeof args.content === 'string') {
      delete out.content;
      out.contentChars = typeof args.contentChars === 'number' ? args.contentChars : args.content.length;
    }
  }
  return out;
}

function slimEntries(list: unknown): unknown {
  if (!Array.isArray(list)) return list;
  return list.map((entry) => {
    if (!isObject(entry) || typeof entry.content !== 'string') return entry;
    const { content, ...rest } = entry;
    return { ...rest, contentChars: typeof entry.contentChars === 'number' ? entry.contentChars : content.length };
  });
}

/** An inspection of a read path without the text it read: its block lists' bodies and its whole text as lengths. */
function slimInspection(entry: unknown): unknown {
  if (!isObject(entry)) return entry;
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(entry)) {
    if (key === 'text' && typeof value === 'string') out.textChars = typeof entry.textChars === 'number' ? entry.textChars : value.length;
    else out[key] = Array.isArray(value) ? slimEntries(value) : value;
  }
  return out;
}

/** A read's or a query's observation with the texts of its blocks and inspections as lengths. */
function slimReading(observation: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = { ...observation };
  for (const key of ['blocks', 'contextBlocks'] as const) if (Array.isArray(observation[key])) out[key] = slimEntries(observation[key]);
  if (Array.isArray(observation.inspections)) out.inspections = observation.inspections.map(slimInspection);
  return out;
}

const readsFiles = (observation: Record<string, unknown>) =>
  Array.isArray(observation.inspections) || Array.isArray(observation.blocks) || Array.isArray(observation.contextBlocks);

/** The tool event with the texts its read observation holds replaced by their lengths (a loaded chat's reads). */
export function slimReadEvent<T extends Record<string, unknown>>(event: T): T {
  if (!isObject(event.observation) || !readsFiles(event.observation)) return event;
  return { ...event, observation: slimReading(event.observation) };
}

/** The tool event with file bodies replaced by their lengths. */
export function slimToolEvent<T extends Record<string, unknown>>(event: T): T {
  const name = typeof event.name === 'string' ? event.name : '';
  const out: Record<string, unknown> = { ...event };
  if (isObject(event.args)) out.args = slimArgs(name, event.args);
  if (isObject(event.observation) && (event.observation.kind === 'file.create' || event.observation.kind === 'file.edit')) {
    out.observation = { ...event.observation, files: slimEntries(event.observation.files), edits: slimEntries(event.observation.edits) };
    const observation = out.observation as Record<string, unknown>;
    if (observation.files === undefined) delete observation.files;
    if (observation.edits === undefined) delete observation.edits;
  } else if (isObject(event.observation) && readsFiles(event.observation)) {
    out.observation = slimReading(event.observation);
  }
  return out as T;
}
