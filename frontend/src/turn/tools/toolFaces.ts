// The words a tool row shows: its face line, the phrase of reads, searches
// and web research, the words of terminal commands and browser steps, and the
// result text a row expands to.
import type { KeysOf } from '../../core/pageRecords';
import type {
  BatchedQueryMarks,
  ReadFilesObservation,
  ResearchObservation,
  TerminalControlObservation,
  WorkspaceQueryObservation,
} from '../../core/pageRecords.generated';
import { isObject, metaOf, text } from '../../feed/feedItem';
import { BROWSER_TOOLS, declaredLabels, familyLabel, kindLabel } from '../../feed/toolNames';
import { summarizeBatch } from './mutationBatch';
import { argsOf, isFileEditEvent, observationOf, singleEventStatus, toolNameOf, type ToolEvent } from './toolEvents';

// Commands.

/** A command as faces show it: white space single, the workspace root as "...", at most 88 characters. */
export function shownCommand(command: unknown, root = ''): string {
  let out = text(command).replace(/\s+/g, ' ');
  const base = root.trim().replace(/\/+$/, '');
  if (base) {
    out = out.split(`cd ${base} `).join('cd . ').split(`cd ${base}/ `).join('cd . ');
    if (out === `cd ${base}` || out === `cd ${base}/`) out = 'cd .';
    out = out.split(base).join('...');
  }
  return out.length > 88 ? `${out.slice(0, 87)}…` : out;
}

export const INTENT_LABELS: Record<string, string> = {
  deploy_app: 'Deploying',
  deploy_and_confirm_live: 'Deploying',
  verify_project: 'Verifying',
  quality_gate: 'Checking',
  prepare_project: 'Installing',
  prepare_and_verify_project: 'Installing',
  publish_code_change: 'Publishing',
  database_migration: 'Migrating',
  repo_change_review: 'Reviewing',
  process_monitor: 'Monitoring',
  network_check: 'Checking',
  service_status: 'Checking',
  environment_check: 'Checking',
  inspect_content: 'Inspecting',
  stop_app: 'Stopping',
};

export const RUN_APP_INTENTS = new Set(['run_app', 'deploy_app', 'deploy_and_confirm_live']);

export function commandOf(event: ToolEvent): string {
  const observation = observationOf(event);
  return text(argsOf(event).command) || text(observation.command) || text(observation.sanitizedCommand);
}

export const terminalIntentOf = (event: ToolEvent) => text(observationOf(event).terminalIntent);

export const isTerminalRun = (event: ToolEvent) => ['terminal.run', 'workspace.command.run'].includes(toolNameOf(event)) || text(event.wireKind) === 'terminal';
export const isTerminalControl = (event: ToolEvent) =>
  ['terminal.send', 'terminal.stop', 'terminal.read'].includes(toolNameOf(event)) || ['terminal.read', 'terminal_read'].includes(text(event.name)) || text(event.wireKind) === 'terminal_control';
export const isTerminalEvent = (event: ToolEvent) => isTerminalRun(event) || isTerminalControl(event);
export const isRunAppRow = (event: ToolEvent) => isTerminalRun(event) && RUN_APP_INTENTS.has(terminalIntentOf(event));

/** "Stop", "Send" or "Read" for terminal control, by the call's name, else "Terminal". */
export function terminalVerb(event: ToolEvent): string {
  const name = toolNameOf(event);
  const raw = text(event.name);
  if (name === 'terminal.stop') return 'Stop';
  if (name === 'terminal.send') return 'Send';
  if (name === 'terminal.read' || raw === 'terminal.read' || raw === 'terminal_read') return 'Read';
  return 'Terminal';
}

// Reads, searches and web research.

export type LookupKind = 'inspect' | 'query' | 'research';

export function lookupKind(event: ToolEvent): LookupKind | null {
  const wire = text(event.wireKind) || text(metaOf(event).wireKind);
  if (wire === 'inspect' || wire === 'query' || wire === 'research') return wire;
  return null;
}

const baseName = (path: string) => path.split('/').filter(Boolean).pop() ?? '';

function pathTexts(list: unknown): string[] {
  if (!Array.isArray(list)) return typeof list === 'string' ? [list] : [];
  return list.map((entry) => (isObject(entry) ? text(entry.path) || text(entry.filePath) : text(entry)));
}

function distinct(values: readonly string[]): string[] {
  const out: string[] = [];
  for (const value of values) if (value && !out.includes(value)) out.push(value);
  return out;
}

/**
 * A read's or a lookup's observation, read by the keys its writers write: a read's, a lookup's (one that
 * inspected its single match carries a read's blocks and inspection too) and the marks a batched lookup's
 * later calls add.
 */
export type LookupObservation = KeysOf<ReadFilesObservation & WorkspaceQueryObservation & BatchedQueryMarks>;
type ReadBlock = KeysOf<ReadFilesObservation['blocks'][number]>;
type ReadInspection = KeysOf<ReadFilesObservation['inspections'][number]>;

const textsOf = (list: unknown): string[] => (Array.isArray(list) ? list.map(text) : []);
const entriesOf = <Entry>(list: unknown): Entry[] => (Array.isArray(list) ? list.filter(isObject) : []) as Entry[];

function readNames(event: ToolEvent): string[] {
  const observation: LookupObservation = observationOf(event);
  const usable = (paths: string[]) => distinct(paths.map((path) => path.trim()).filter((path) => path && path !== '/').map(baseName));
  let names = usable(textsOf(observation.paths));
  if (names.length) return names;
  const inspections = entriesOf<ReadInspection>(observation.inspections);
  names = usable(inspections.filter((entry) => entry.status !== 'miss').map((entry) => text(entry.path)));
  if (names.length) return names;
  names = usable(entriesOf<ReadBlock>(observation.blocks).map((block) => text(block.path)));
  if (names.length) return names;
  const args = argsOf(event);
  return usable([...pathTexts(args.paths), ...pathTexts(args.path)]);
}

function queryTexts(value: unknown): string[] {
  if (Array.isArray(value)) return value.map((entry) => (isObject(entry) ? text(entry.query) || text(entry.text) : text(entry)));
  return [text(value)];
}

// A lookup's observation names no queries: its arguments do.
function searchQueries(event: ToolEvent): string[] {
  const args = argsOf(event);
  return distinct([...queryTexts(args.queries), ...queryTexts(args.query)]);
}

function researchQueries(event: ToolEvent): string[] {
  const named = (source: Record<string, unknown>) => [...queryTexts(source.queries), ...queryTexts(source.query), ...queryTexts(source.topic)];
  const observation: KeysOf<ResearchObservation> = observationOf(event);
  const action = isObject(event.action) ? event.action : {};
  return distinct([...named(argsOf(event)), ...queryTexts(observation.queries), ...queryTexts(observation.query), ...named(action), ...named(metaOf(event))]);
}

/** The names a lookup row contributes: file names of reads, queries of searches and research. */
export function lookupNames(event: ToolEvent): string[] {
  const kind = lookupKind(event);
  if (kind === 'inspect') return readNames(event);
  if (kind === 'query') return searchQueries(event);
  if (kind === 'research') return researchQueries(event);
  return [];
}

// A read's and a search's words are their families' labels, as the core labels their calls; web research's
// are the page's own word for its family ("Web Search"), where the core's label is "Web search".
const WEB_RESEARCH = kindLabel('research');
const VERBS: Record<LookupKind, { done: string; running: string; failed: string; stopped: string; idle: string }> = {
  inspect: { ...declaredLabels('inspect'), idle: 'files' },
  query: { ...declaredLabels('query'), idle: 'workspace' },
  research: { done: WEB_RESEARCH, running: WEB_RESEARCH, failed: `${WEB_RESEARCH} failed`, stopped: `${WEB_RESEARCH} stopped`, idle: 'web' },
};

/**
 * The core's label of a call as the card shows it. A call stopped before it ended says so: chats
 * kept before the core labelled stopped calls as such carry their family's failed label.
 */
export function shownToolLabel(event: ToolEvent): string {
  const label = text(event.label);
  return text(event.status) === 'stopped' ? label.replace(/ failed$/i, ' stopped').replace(/^Failed$/, 'Stopped') : label;
}

export function lookupVerb(kind: LookupKind, status: string): string {
  const verbs = VERBS[kind];
  if (status === 'running') return verbs.running;
  if (status === 'error') return verbs.failed;
  if (status === 'stopped') return verbs.stopped;
  return verbs.done;
}

export const runningVerb = (kind: LookupKind) => VERBS[kind].running;
export const idleWord = (kind: LookupKind) => VERBS[kind].idle;
export const queryCount = (n: number) => `${n} ${n === 1 ? 'query' : 'queries'}`;

/** The last three names, then " +" and the number of the others, when there are more than three. */
export function nameList(names: readonly string[]): string {
  if (names.length <= 3) return names.join(', ');
  return `${names.slice(-3).join(', ')} +${names.length - 3}`;
}

/** The live label of one lookup row. */
export function lookupPhrase(event: ToolEvent, status = text(event.status)): string {
  const kind = lookupKind(event)!;
  const names = lookupNames(event);
  const verb = lookupVerb(kind, status);
  const running = status === 'running';
  if (kind === 'inspect') {
    if (names.length) return `${verb} ${names.join(', ')}${running ? '…' : ''}`;
    return running ? `${verb} files…` : text(event.label) || verb;
  }
  if (kind === 'research') {
    if (running) {
      if (!names.length) return `${verb}…`;
      const first = names[0].length > 64 ? `${names[0].slice(0, 61)}…` : names[0];
      return `${verb}: ${first}…`;
    }
    if (names.length === 1) return `${verb}: ${names[0]}`;
    if (names.length > 1) return `${verb}: ${queryCount(names.length)}`;
    return verb;
  }
  if (running) return `${verb} workspace…`;
  return names.length ? `${verb} ${queryCount(names.length)}` : text(event.label) || verb;
}

// Skills, browser steps, MCP.

const SKILL_NAMES: Record<string, string> = { design: 'Design', copywriting: 'Copywriting', create_or_update_skill: 'Create or Update Skill' };

export function skillFace(event: ToolEvent): string {
  const skill = text(argsOf(event).skill) || text(observationOf(event).skill);
  if (!skill) return 'Loaded Skill';
  const shown =
    SKILL_NAMES[skill] ??
    skill
      .split(/[-_]+/)
      .filter(Boolean)
      .map((word) => word[0].toUpperCase() + word.slice(1))
      .join(' ');
  return `Loaded Skill: ${shown}`;
}

/** A page address's host without "www."; unparsable addresses as they are, at most 48 characters. */
export function browserHost(address: unknown): string {
  const raw = text(address);
  if (!raw) return '';
  try {
    const url = new URL(/^[a-z][a-z0-9+.-]*:\/\//i.test(raw) ? raw : `https://${raw}`);
    if (!url.hostname) throw new Error('no host');
    return url.hostname.replace(/^www\./, '');
  } catch {
    return raw.length > 48 ? `${raw.slice(0, 47)}…` : raw;
  }
}

function browserStep(event: ToolEvent): string {
  // A running step has no observation yet: its arguments name the action.
  const action = text(observationOf(event).action) || text(event.action) || text(argsOf(event).action);
  if (action) return action;
  const name = text(event.name);
  if (name.startsWith('browser_')) return name.slice('browser_'.length);
  if (name.startsWith('browser.')) return name.slice('browser.'.length);
  return toolNameOf(event).replace(/^browser\./, '');
}

const BROWSER_LABEL = 'Agent Browser';

/** A browser step's face without the family label ("Clicked e3", "127.0.0.1"); empty when the face is the label alone. */
export function browserStepFace(event: ToolEvent, status: string): string {
  const face = browserFace(event, status);
  return face.startsWith(`${BROWSER_LABEL}: `) ? face.slice(BROWSER_LABEL.length + 2) : '';
}

function browserFace(event: ToolEvent, status: string): string {
  const label = BROWSER_LABEL;
  const step = browserStep(event);
  const failed = status === 'error' || status === 'stopped';
  const running = status === 'running';
  const observation = observationOf(event);
  const args = argsOf(event);
  if (step === 'inspect_page' || step === 'navigate') {
    const host = browserHost(observation.url ?? args.url);
    if (running) return `${label}: ${host ? `Opening ${host}` : 'Opening page'}`;
    if (failed) return `${label} attempted${host ? `: ${host}` : ''}`;
    return host ? `${label}: ${host}` : label;
  }
  const target = text(args.target) || text(args.selector) || text(observation.target);
  const pick = (run: string, done: string, fail: string) => `${label}: ${running ? run : failed ? fail : done}`;
  switch (step) {
    case 'click':
      return pick(target ? `Click ${target}` : 'Clicking', target ? `Clicked ${target}` : 'Clicked', 'Click attempted');
    case 'type':
      return pick('Typing', 'Typed', 'Type attempted');
    case 'snapshot':
    case 'screenshot':
      return pick('Taking snapshot', 'Snapshot', 'Snapshot attempted');
    case 'scroll':
      return pick('Scrolling', 'Scrolled', 'Scroll attempted');
    case 'read_url':
    case 'read_page_text':
    case 'page_text':
      return pick('Reading page', 'Read page', 'Read attempted');
    case 'go_back':
      return pick('Going back', 'Back', 'Back attempted');
    case 'go_forward':
      return pick('Going forward', 'Forward', 'Forward attempted');
    case 'wait':
      return pick('Waiting', 'Waited', 'Wait attempted');
    case 'webmcp': {
      const tool = text(observation.tool) || text(args.tool);
      return `${label}: WebMCP${tool ? ` ${tool}` : ''}${failed ? ' attempted' : ''}`;
    }
    default: {
      const own = text(event.label) || label;
      if (running) return `${own}…`;
      return failed ? `${own} attempted` : own;
    }
  }
}

export function mcpServerOf(event: ToolEvent): string {
  const observation = observationOf(event);
  const args = argsOf(event);
  return text(observation.serverName) || text(observation.server) || text(args.serverName) || text(args.server);
}

export function mcpFace(event: ToolEvent, status: string): string {
  const failed = status === 'error' || status === 'stopped';
  const server = mcpServerOf(event);
  const head = `MCP Call${failed ? ' attempted' : ''}`;
  if (server) return `${head}: ${server}`;
  return status === 'running' ? `${head}…` : head;
}

export function isVerificationEvent(event: ToolEvent): boolean {
  const meta = metaOf(event);
  const observation = observationOf(event);
  if (text(event.name) === 'verify.run') return true;
  return ['postEditVerify', 'syntheticPostEditCheck', 'automaticBuildCheck', 'syntheticAutomaticBuildCheck', 'automaticRenderCheck', 'syntheticAutomaticRenderCheck'].some(
    (flag) => meta[flag] === true || observation[flag] === true,
  );
}

export const isAskEvent = (event: ToolEvent) => toolNameOf(event) === 'user.ask_question' || text(event.wireKind) === 'ask';
export const isMcpEvent = (event: ToolEvent) => toolNameOf(event) === 'mcp.call' || text(event.wireKind) === 'mcp';
export const isBrowserEvent = (event: ToolEvent) => BROWSER_TOOLS.has(toolNameOf(event)) || text(event.wireKind) === 'browser';

export const isSnippetEvent = (event: ToolEvent) => {
  const name = toolNameOf(event);
  return name === 'user.snippets.stash' || name === 'user.snippets.search';
};

/** What a snippet call did, in its own word: a stash and a search never read the same. */
export function snippetWord(event: ToolEvent, status: string): string {
  const stash = toolNameOf(event) === 'user.snippets.stash';
  const failed = status === 'error' || status === 'stopped';
  if (status === 'running') return stash ? 'Stashing' : 'Searching';
  if (failed) return stash ? 'Stash attempted' : 'Search attempted';
  return stash ? 'Stashed' : 'Search complete';
}

/** The face line of one tool event, by the first rule that matches. */
export function toolFace(event: ToolEvent, options: { root?: string; status?: string } = {}): string {
  const status = options.status ?? singleEventStatus(event);
  const name = toolNameOf(event);
  const label = shownToolLabel(event);
  const wire = text(event.wireKind);
  if (isVerificationEvent(event)) {
    if (status === 'running') return 'Verifying implementation...';
    return status === 'error' ? 'Verification failed' : 'Verification complete';
  }
  if (name === 'skill.use') return skillFace(event);
  if (isFileEditEvent(event)) return summarizeBatch([event], status !== 'running').label || label || familyLabel(event.name) || 'Working';
  if (lookupKind(event)) return lookupPhrase(event, status);
  // Before the core's label, which names only the family ("Snippets") for both calls.
  if (isSnippetEvent(event)) return `Snippets: ${snippetWord(event, status)}`;
  if (wire || label) {
    if (wire === 'terminal' || wire === 'terminal_control') {
      const command = shownCommand(commandOf(event), options.root);
      return command ? `${terminalVerb(event)} ${command}` : label || terminalVerb(event);
    }
    if (wire === 'mcp') return mcpFace(event, status);
    if (wire === 'browser') return browserFace(event, status);
    if (wire === 'ask') return status === 'done' ? 'Answered Question' : 'Ask Question';
    return label || 'Working';
  }
  if (isAskEvent(event)) return status === 'done' ? 'Answered Question' : 'Ask Question';
  if (name === 'terminal.run' || name === 'workspace.command.run') {
    const intent = terminalIntentOf(event);
    const command = shownCommand(commandOf(event), options.root);
    if (RUN_APP_INTENTS.has(intent)) return 'Terminal';
    if (INTENT_LABELS[intent]) return `${INTENT_LABELS[intent]}: ${command}`;
    return `Terminal ${command}`.trim();
  }
  if (text(event.name) === 'publish_preview') return 'Publish Preview';
  if (name === 'user.explain_with_whiteboard') return status === 'error' || status === 'stopped' ? 'Whiteboard Explanation Failed' : 'Drawing whiteboard explanation...';
  if (name === 'research.codebase') return 'WorkspaceResearchAgent';
  if (text(event.name) === 'credential.request' || text(event.name) === 'request_project_env_key') {
    const args = argsOf(event);
    return `Request API Key: ${text(args.env_key) || text(args.envKey) || text(args.provider) || 'workspace key'}`;
  }
  if (name === 'mcp.call') return mcpFace(event, status);
  if (BROWSER_TOOLS.has(name)) return browserFace(event, status);
  return label || 'Working';
}

// Result text.

function finish(line: string): string {
  const trimmed = line.trim().replace(/\.+$/, '');
  return `${trimmed}.`;
}

function textOf(value: unknown): string {
  if (typeof value === 'string') return value;
  if (value === undefined || value === null) return '';
  try {
    return JSON.stringify(value, null, 2);
  } catch {
    return String(value);
  }
}

/** Each question of an answered ask with the chosen option labels or typed text ("(no answer)" when none); empty before the answers. */
export function askAnswers(event: ToolEvent): { prompt: string; answer: string }[] {
  const observation = observationOf(event);
  const questions = Array.isArray(observation.questions) ? observation.questions : Array.isArray(argsOf(event).questions) ? (argsOf(event).questions as unknown[]) : [];
  const answers = isObject(observation.structuredAnswers) ? observation.structuredAnswers : null;
  if (!answers || questions.length === 0) return [];
  const out: { prompt: string; answer: string }[] = [];
  for (const raw of questions) {
    if (!isObject(raw)) continue;
    const answer = isObject(answers[text(raw.id)]) ? (answers[text(raw.id)] as Record<string, unknown>) : null;
    const options = Array.isArray(raw.options) ? raw.options.filter(isObject) : [];
    let shown = '';
    if (answer?.type === 'option' && Array.isArray(answer.optionIds)) {
      shown = answer.optionIds.map((id) => text(options.find((option) => option.id === id)?.label) || text(id)).filter(Boolean).join(', ');
    } else if (answer?.type === 'other') shown = text(answer.text);
    out.push({ prompt: text(raw.prompt), answer: shown || '(no answer)' });
  }
  return out;
}

/** What an answered ask shows under its row: its answers, else (a stored record keeps no questions) the answer the model was given. */
export function shownAskAnswers(event: ToolEvent): { prompt: string; answer: string }[] {
  const answered = askAnswers(event);
  if (answered.length > 0) return answered;
  const given = typeof event.result === 'string' ? event.result.trim() : '';
  return given && !given.startsWith('{') && !given.startsWith('[') ? [{ prompt: '', answer: given }] : [];
}

function askAnswerText(event: ToolEvent): string {
  const answered = askAnswers(event);
  if (answered.length === 0) {
    const summary = text(observationOf(event).summary);
    return summary ? `Result: ${summary}` : '';
  }
  return ['Answered Question:', ...answered.flatMap((entry) => [`Question: ${entry.prompt}`, `Answer: ${entry.answer}`])].join('\n');
}

function toolCalledLine(event: ToolEvent): string {
  const args = argsOf(event);
  const observation = observationOf(event);
  const items = [...pathTexts(args.paths), ...pathTexts(args.path), ...queryTexts(args.queries), ...queryTexts(args.query), ...pathTexts(observation.paths)]
    .map((value) => value.trim())
    .filter(Boolean);
  const listed = distinct(items).slice(0, 6).map((value) => JSON.stringify(value));
  return `Tool Called: ${text(event.name)}${listed.length ? ` (${listed.join(', ')})` : ''}`;
}

/** What a send to a terminal says once the input went: a send's row, and the session card's field. */
export const INPUT_SENT = 'Input sent.';

/** The text a done or failed row expands to; empty when it has none. */
export function toolResultText(event: ToolEvent): string {
  const status = text(event.status);
  const observation = observationOf(event);
  const summary = text(observation.summary);
  const result = textOf(event.result);
  const display = textOf(event.displayResult);
  const error = textOf(event.error);
  const name = toolNameOf(event);
  if (text(event.name) === 'verify.run') {
    if (summary) return `Result: ${finish(summary)}`;
    const marker = result.split('\n').findIndex((line) => /^(output|result):/i.test(line.trim()));
    if (marker >= 0) return finish(result.split('\n').slice(marker + 1).join('\n'));
    if (result) return result.startsWith('Result:') ? finish(result) : finish(result);
    return status === 'error' ? 'Result: Verification failed.' : 'Result: Verification complete.';
  }
  if (isAskEvent(event)) return askAnswerText(event);
  if (error) return error;
  if (status === 'error') return 'Tool failed.';
  if (lookupKind(event) === 'inspect' || lookupKind(event) === 'query') return result;
  if (isFileEditEvent(event)) return result;
  if (isTerminalRun(event)) {
    const stdout = text(observation.stdout);
    const stderr = text(observation.stderr);
    return stdout || stderr || (summary ? `Result: ${finish(summary)}` : result);
  }
  if (lookupKind(event) === 'research' || name === 'research.web') {
    const queries = researchQueries(event);
    return queries.length ? `Result: Researched "${queries.join('; ')}".` : 'Result: Research completed.';
  }
  if (name === 'skill.use') return skillFace(event);
  if (['files_to_pass_coding_agent_this_turn', 'inspect_file', 'search_repo'].includes(text(event.name))) return '';
  if (isTerminalControl(event) && status !== 'running') {
    // Read by the keys the core writes on a send's or stop's receipt.
    const control: KeysOf<TerminalControlObservation> = observation;
    const lines = [`Tool Called: ${text(event.name)}`];
    const purpose = text(argsOf(event).purpose);
    if (purpose) lines.push(`Sought: ${purpose}`);
    const verb = terminalVerb(event);
    if (verb === 'Stop') {
      const session = text(control.terminalStatus) || status;
      lines.push(['stopped', 'done', 'completed'].includes(session) ? 'Session stopped.' : `Session ${session.replace(/_/g, ' ')}.`);
    } else if (verb === 'Send') lines.push(INPUT_SENT);
    return lines.join('\n');
  }
  // A repeated call's row carries the core's own words for it as its error, shown above.
  if (result || display || summary) return [toolCalledLine(event), `Result: ${result || display || summary}`].join('\n');
  return display || result || (summary ? `Result: ${summary}` : '');
}

/** A result text as the expanded box shows it: edit confirmations in words, fenced blocks alone. */
export function expandedResultText(raw: string): string {
  const lines = raw.split('\n').map((line) => {
    const confirmed = /^EDIT_CONFIRMED /.test(line) ? 'EDIT SUCCESSFUL' : /^FILE_CREATED /.test(line) ? 'FILE CREATED' : '';
    if (!confirmed) return line;
    const pairs = Object.fromEntries(Array.from(line.matchAll(/(\w+)=("[^"]*"|\S+)/g), (m) => [m[1], m[2].replace(/^"|"$/g, '')]));
    const parts = [confirmed];
    if (pairs.path) parts.push(`path=${pairs.path}`);
    if (pairs.mode) parts.push(`mode=${pairs.mode}`);
    return parts.join(' ');
  });
  const joined = lines.join('\n');
  const fences = Array.from(joined.matchAll(/```[^\n]*\n([\s\S]*?)```/g), (m) => m[1].replace(/\n$/, ''));
  return fences.length ? fences.join('\n---\n') : joined;
}
