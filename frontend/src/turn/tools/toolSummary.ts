// The summary line of an activity strip (a block's consecutive tool rows)
// and the live label of each row.
import { metaOf } from '../../feed/feedItem';
import { familyLabel } from '../../feed/toolNames';
import { summarizeBatch } from './mutationBatch';
import {
  browserStepFace,
  commandOf,
  isBrowserEvent,
  idleWord,
  isMcpEvent,
  isRunAppRow,
  isSnippetEvent,
  isTerminalEvent,
  isVerificationEvent,
  lookupKind,
  lookupNames,
  lookupPhrase,
  lookupVerb,
  mcpFace,
  mcpServerOf,
  nameList,
  queryCount,
  runningVerb,
  shownCommand,
  shownToolLabel,
  snippetWord,
  terminalVerb,
  toolFace,
  type LookupKind,
} from './toolFaces';
import { observationOf, type ToolRow } from './toolEvents';

const MUTATION_VERBS = { create: 'Create', mixed: 'Write', apply: 'Apply' } as const;

const rowEvent = (row: ToolRow) => (row.type === 'event' ? row.event : row.anchor);

function distinct(values: readonly string[]): string[] {
  const out: string[] = [];
  for (const value of values) if (value && !out.includes(value)) out.push(value);
  return out;
}

/** A row's live label: mutation rows their verb, lookups their phrase, MCP rows their face, others their label. */
export function rowLiveLabel(row: ToolRow, settled = false): string {
  if (row.type === 'mutation-batch') return MUTATION_VERBS[summarizeBatch(row.events, settled).verb];
  const event = row.event;
  if (lookupKind(event)) return lookupPhrase(event, row.status);
  if (isMcpEvent(event)) return mcpFace(event, row.status);
  if (isBrowserEvent(event) || isSnippetEvent(event)) return toolFace(event, { status: row.status });
  return shownToolLabel(event) || familyLabel(event.name) || 'Working';
}

/** A strip of browser steps: the family label, then each distinct step ("Agent Browser: 127.0.0.1 · Typed · Clicked e3"). */
function browserSummary(rows: readonly ToolRow[]): string {
  const steps = distinct(rows.map((row) => browserStepFace(rowEvent(row), row.status)));
  return steps.length ? `Agent Browser: ${steps.join(' · ')}` : 'Agent Browser';
}

function lookupSummary(rows: readonly ToolRow[], running: boolean): string {
  const events = rows.map(rowEvent);
  if (running) {
    const newest = [...rows].reverse().find((row) => row.status === 'running');
    const kind = lookupKind(rowEvent(newest ?? rows[rows.length - 1]))!;
    const names = distinct(events.flatMap(lookupNames));
    return names.length ? `${runningVerb(kind)} ${nameList(names)}…` : `${runningVerb(kind)} ${idleWord(kind)}…`;
  }
  const kinds: LookupKind[] = [];
  for (const event of events) {
    const kind = lookupKind(event)!;
    if (!kinds.includes(kind)) kinds.push(kind);
  }
  const segments: string[] = [];
  for (const kind of kinds) {
    const mine = rows.filter((row) => lookupKind(rowEvent(row)) === kind);
    const verb = lookupVerb(kind, mine[0].status);
    const names = distinct(mine.map(rowEvent).flatMap(lookupNames));
    if (kind === 'inspect' && names.length) segments.push(`${verb} ${nameList(names)}`);
    if (kind === 'query' && names.length) segments.push(`${verb} ${queryCount(names.length)}`);
    if (kind === 'research') segments.push(names.length === 1 ? `${verb}: ${names[0]}` : names.length > 1 ? `${verb}: ${queryCount(names.length)}` : verb);
  }
  if (segments.length) return segments.join(' · ');
  return (events[0] ? shownToolLabel(events[0]) : '') || 'Working';
}

function terminalSummary(rows: readonly ToolRow[], root: string): string {
  const events = rows.map(rowEvent);
  const commands = distinct(events.filter((event) => !isRunAppRow(event)).map((event) => shownCommand(commandOf(event), root)));
  const verb = terminalVerb(events[0]);
  if (commands.length === 0) return verb;
  if (commands.length <= 2) return `${verb} ${commands.join(' · ')}`;
  return `${verb} ${commands.slice(-2).join(' · ')} +${commands.length - 2}`;
}

function rowVerb(row: ToolRow, settled: boolean): string {
  if (row.type === 'mutation-batch') return MUTATION_VERBS[summarizeBatch(row.events, settled).verb];
  const event = row.event;
  if (isVerificationEvent(event)) return 'Verify';
  if (observationOf(event).fileDumpViaInspect === true || metaOf(event).redirectedFromTerminal === true) return 'Terminal';
  if (isMcpEvent(event)) return 'MCP Call';
  if (isBrowserEvent(event) || isSnippetEvent(event)) return toolFace(event, { status: row.status });
  return shownToolLabel(event) || familyLabel(event.name) || 'Working';
}

/** The strip's summary: all lookups, all terminal rows, all MCP rows, one row, or the distinct verbs. */
export function stripSummary(rows: readonly ToolRow[], options: { root?: string; settled?: boolean } = {}): string {
  if (rows.length === 0) return '';
  const running = rows.some((row) => row.status === 'running');
  const events = rows.map(rowEvent);
  if (rows.every((row) => row.type === 'event' && lookupKind(row.event))) return lookupSummary(rows, running);
  if (rows.every((row) => row.type === 'event' && isTerminalEvent(row.event))) return terminalSummary(rows, options.root ?? '');
  if (rows.every((row) => row.type === 'event' && isMcpEvent(row.event))) {
    const servers = distinct(events.map(mcpServerOf));
    return servers.length ? `MCP Call: ${servers.join(' · ')}` : 'MCP Call';
  }
  if (rows.every((row) => row.type === 'event' && isBrowserEvent(row.event))) return browserSummary(rows);
  if (rows.every((row) => row.type === 'event' && isSnippetEvent(row.event))) {
    return `Snippets: ${distinct(rows.map((row) => snippetWord(rowEvent(row), row.status))).join(' · ')}`;
  }
  if (rows.length === 1) return rowLiveLabel(rows[0], options.settled);
  return distinct(rows.map((row) => rowVerb(row, options.settled ?? false))).join(' · ');
}

/** The distinct live labels of the running rows, for the cycling summary. */
export function runningLabels(rows: readonly ToolRow[]): string[] {
  return distinct(rows.filter((row) => row.status === 'running').map((row) => rowLiveLabel(row)));
}
