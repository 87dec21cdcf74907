// The tools a browser turn offers the model, and how each call runs against
// the open browser folder: reads, listings and searches of the working copy,
// edits after the user's approval (the human gate store), emulated commands,
// questions to the user and credential requests.
import { isCommandRefusal } from '../../workspace/browser/browserCommands';
import { isPolicyRefusal } from '../../workspace/edit/pathGuards';
import { askQuestions, requestOperationApproval } from '../gates/humanGates';
import { USER_DECLINED_EDIT } from '../tools/editCardLabel';
import { isNoFileThere } from '../../workspace/tools/noFileThere';
import { missLine, readObservation, rootedPath, type ReadPath, type ReadRowObservation } from './readRecord';
import { editObservation, type EditCall, type EditRowObservation, type FailedChange, type MadeChange } from './editRecord';

/** What the runtime needs of the browser folder; the edition's adapter builds it from the workspace tools. */
export interface AgentWorkspace {
  readFile(path: string): Promise<string>;
  listDir(path: string): Promise<string>;
  searchCode(query: string): Promise<string>;
  /** Replaces the exact text in the file (`search` empty: writes a new file); answers the edit's report. */
  editFile(path: string, search: string, replacement: string): Promise<string>;
  /** `background` (real terminals only): start the command and answer at once. */
  executeCommand(command: string, options?: { background?: boolean }): Promise<string>;
  /** The commands run in a real terminal in the user's folder (a tunnel), not in an emulation over a copy. */
  realTerminal?: boolean;
  requestCredential(request: { provider: string; envKey: string; reason: string }): void;
  /**
   * Why the user's file policy keeps the agent from changing the path (hidden from it, or blocked from
   * AI edits), in the desktop's words; null when it may. Asked before the user is asked to approve.
   */
  changeRefusal?(path: string): string | null | Promise<string | null>;
  /** Where real terminal tools exist: builds the project the paths belong to; what the agent reads, or null when no check applies. */
  buildCheck?(changedPaths: string[], signal?: AbortSignal): Promise<string | null>;
}

export interface ToolCall {
  id: string;
  name: string;
  arguments: string;
}

export interface ToolRun {
  chatId: string;
  turnId: string;
  signal: AbortSignal;
  workspace: AgentWorkspace | null;
  /** YOLO: edits go through without asking. */
  autoApprove: boolean;
}

export interface ToolOutcome {
  status: 'done' | 'error';
  /** What the model reads back. */
  result: string;
  args: Record<string, unknown>;
  /** The paths a file tool changed. */
  changedPaths: string[];
  /** What the transcript shows of an edit or a read call's work: the record the core writes for one. */
  observation?: EditRowObservation | ReadRowObservation;
  /** The reason the call's card shows when it differs from what the model reads (which names the path too). */
  error?: string;
  /** The user's file policy refused the call (a hidden file), or the browser cannot run its command: its card stays, with the reason. */
  refused?: boolean;
}

export const NO_WORKSPACE = 'No workspace open.';
/** What the model reads of an edit the user declined: the core's words for it. */
export const EDIT_DECLINED = USER_DECLINED_EDIT;
export const EDIT_NOT_ANSWERED = 'Not applied: the turn was stopped before the user answered; the file was not changed.';

const stringField = { type: 'string' } as const;

function fn(name: string, description: string, properties: Record<string, unknown>, required: string[]) {
  return { type: 'function', function: { name, description, parameters: { type: 'object', properties, required, additionalProperties: false } } };
}

const REAL_TERMINAL_RUN = fn(
  'terminal_run',
  'Run a command in the terminal of the user\'s machine, in the workspace folder. With background true it starts and answers at once (at most two background sessions; another stops the oldest).',
  { command: stringField, background: { type: 'boolean' } },
  ['command'],
);

/** The tools for a workspace: a real terminal's folder gets the real terminal's command tool. */
export function agentToolsFor(workspace: AgentWorkspace | null): typeof AGENT_TOOLS {
  if (!workspace?.realTerminal) return AGENT_TOOLS;
  return AGENT_TOOLS.map((tool) => (tool.function.name === 'terminal_run' ? REAL_TERMINAL_RUN : tool));
}

export const AGENT_TOOLS = [
  fn('workspace_read_files', 'Read files of the workspace, with line numbers.', { paths: { type: 'array', items: stringField } }, ['paths']),
  fn('workspace_list_directory', 'List the entries of a folder of the workspace ("/" for its root).', { path: stringField }, ['path']),
  fn('workspace_query', 'Search the text of the workspace files; answers the matching lines.', { query: stringField }, ['query']),
  fn(
    'files_make_edits',
    'Change files: each edit replaces an exact text of the file with its replacement. The user approves edits before they apply.',
    {
      edits: {
        type: 'array',
        items: {
          type: 'object',
          properties: { path: stringField, exact_text_to_replace: stringField, replacement_text: stringField },
          required: ['path', 'exact_text_to_replace', 'replacement_text'],
          additionalProperties: false,
        },
      },
    },
    ['edits'],
  ),
  fn('files_create_new', 'Create a new file with its whole content. The user approves it first.', { path: stringField, content: stringField }, ['path', 'content']),
  fn('terminal_run', 'Run a shell-like command against the workspace copy (ls, cat, grep, find, mkdir, cp, mv, rm, git clone, git push; project programs cannot run here).', { command: stringField }, ['command']),
  fn(
    'user_ask_question',
    'Ask the user one or more multiple-choice questions and wait for the answers.',
    {
      questions: {
        type: 'array',
        items: {
          type: 'object',
          properties: {
            id: stringField,
            prompt: stringField,
            options: { type: 'array', items: { type: 'object', properties: { id: stringField, label: stringField }, required: ['id', 'label'] } },
          },
          required: ['id', 'prompt', 'options'],
        },
      },
    },
    ['questions'],
  ),
  fn(
    'credential_request',
    'Ask the user for a credential (for example a GitHub token) kept for this browser session; their answer arrives as a new message.',
    { provider: stringField, env_key: stringField, reason: stringField },
    ['provider', 'env_key'],
  ),
];

const isObject = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === 'object' && !Array.isArray(value);
const text = (value: unknown) => (typeof value === 'string' ? value : '');

function parseArgs(raw: string): Record<string, unknown> | null {
  if (!raw.trim()) return {};
  try {
    const value = JSON.parse(raw);
    return isObject(value) ? value : null;
  } catch {
    return null;
  }
}

interface Edit {
  path: string;
  search: string;
  replacement: string;
}

function editsOf(name: string, args: Record<string, unknown>): Edit[] {
  if (name === 'files_create_new') return text(args.path).trim() ? [{ path: text(args.path).trim(), search: '', replacement: text(args.content) }] : [];
  const list = Array.isArray(args.edits) ? args.edits : [];
  return list
    .filter(isObject)
    .map((edit) => ({ path: text(edit.path).trim(), search: text(edit.exact_text_to_replace), replacement: text(edit.replacement_text) }))
    .filter((edit) => edit.path !== '');
}

async function approveEdits(call: ToolCall, edits: Edit[], args: Record<string, unknown>, run: ToolRun): Promise<boolean> {
  if (run.autoApprove) return true;
  const paths = [...new Set(edits.map((edit) => edit.path))];
  const decision = await requestOperationApproval(
    { id: call.id, kind: 'file-edit', toolName: call.name === 'files_create_new' ? 'files.create_new' : 'files.make_edits', args, mutationFlight: null, paths, targetCount: edits.length, description: paths.join(', '), requiresApprovalInYolo: false },
    run.chatId,
    run.turnId,
    run.signal,
  );
  return decision.approved === true;
}

async function runEdits(call: ToolCall, args: Record<string, unknown>, workspace: AgentWorkspace, run: ToolRun): Promise<ToolOutcome> {
  const edits = editsOf(call.name, args);
  if (edits.length === 0) return { status: 'error', result: 'No edit was given: name a path and the exact text to replace.', args, changedPaths: [] };
  // An edit the user's file policy refuses is refused before anyone is asked about it, as the desktop
  // refuses it: no approval for an edit that could not be made, and the model reads why.
  const paths = [...new Set(edits.map((edit) => edit.path))];
  const face: EditCall = { id: call.id, name: call.name, paths, creating: call.name === 'files_create_new' };
  // A call that failed as a whole, as the core writes one: its one failure, named by no path.
  const failedWhole = (message: string) => editObservation(face, [], [{ path: '', message }], message);
  for (const path of paths) {
    const refusal = await workspace.changeRefusal?.(path);
    if (refusal) {
      const message = `${path}: ${refusal}`;
      return { status: 'error', result: message, args, changedPaths: [], refused: true, observation: failedWhole(message) };
    }
  }
  if (!(await approveEdits(call, edits, args, run))) {
    // A stop while the approval waited (the Stop button, a folder change) is no answer of the user's.
    if (run.signal.aborted) return { status: 'error', result: EDIT_NOT_ANSWERED, args, changedPaths: [] };
    return { status: 'error', result: EDIT_DECLINED, args, changedPaths: [], observation: failedWhole(EDIT_DECLINED) };
  }
  const reports: string[] = [];
  const changed: string[] = [];
  const made: MadeChange[] = [];
  const failed: FailedChange[] = [];
  for (const edit of edits) {
    try {
      reports.push(await workspace.editFile(edit.path, edit.search, edit.replacement));
      made.push(edit);
      if (!changed.includes(edit.path)) changed.push(edit.path);
    } catch (error) {
      const message = `${edit.path}: ${(error as Error)?.message ?? String(error)}`;
      failed.push({ path: edit.path, message });
      reports.push(message);
    }
  }
  const observation = editObservation(face, made, failed);
  return { status: made.length > 0 ? 'done' : 'error', result: reports.join('\n\n'), args, changedPaths: changed, observation };
}

function answersText(answers: Record<string, unknown>): string {
  const lines = Object.entries(answers).map(([id, answer]) => {
    const value = isObject(answer) ? answer : {};
    if (value.type === 'other') return `${id}: ${text(value.text)}`;
    return `${id}: ${(Array.isArray(value.optionIds) ? value.optionIds : []).join(', ')}`;
  });
  return lines.length > 0 ? `The user answered:\n${lines.join('\n')}` : 'The user gave no answer.';
}

/** A refusal of a path the call named: the model reads the path with the reason, the card the reason. */
class NamedRefusal extends Error {
  constructor(readonly path: string, readonly refusal: Error) {
    super(`${rootedPath(path)}: ${refusal.message}`);
  }
}

/**
 * Reads the named files, as the core's read does: a path with no file (nothing there, or a folder) is a
 * miss of a read that went through, told to the model in the core's words and listed on its row; a path
 * the user hid from the agent, or one that leaves the folder, is told with its reason in its place and
 * makes the read a refusal, whose card stays with the reason.
 */
async function readFiles(args: Record<string, unknown>, workspace: AgentWorkspace): Promise<ToolOutcome> {
  const paths = (Array.isArray(args.paths) ? args.paths : [args.path]).map(text).filter((path) => path.trim() !== '');
  if (paths.length === 0) return { status: 'error', result: 'Name at least one path to read.', args, changedPaths: [] };
  const parts: string[] = [];
  const read: ReadPath[] = [];
  let refusal: string | null = null;
  for (const path of paths) {
    try {
      parts.push(await workspace.readFile(path));
      read.push({ path, found: true });
    } catch (error) {
      if (isPolicyRefusal(error)) {
        refusal ??= error.message;
        parts.push(`${rootedPath(path)}: ${error.message}`);
      } else if (isNoFileThere(error)) {
        parts.push(missLine(path, error.reason));
        read.push({ path, found: false, reason: error.reason });
      } else {
        parts.push(`${path}: ${(error as Error)?.message ?? error}`);
      }
    }
  }
  const result = parts.join('\n\n');
  if (refusal) return { status: 'error', result, error: refusal, args, changedPaths: [], refused: true };
  return { status: 'done', result, args, changedPaths: [], observation: readObservation(read) };
}

/** Runs one call; a failure of the tool becomes an error result the model reads. A stop rejects. */
export async function runAgentTool(call: ToolCall, run: ToolRun): Promise<ToolOutcome> {
  const args = parseArgs(call.arguments);
  if (!args) return { status: 'error', result: `The arguments of ${call.name} are not a JSON object.`, args: {}, changedPaths: [] };
  const done = (result: string): ToolOutcome => ({ status: 'done', result, args, changedPaths: [] });
  const workspace = run.workspace;
  try {
    if (call.name === 'user_ask_question') return done(answersText(await askQuestions(args.questions, run.chatId, run.turnId, run.signal)));
    if (!workspace) return { status: 'error', result: NO_WORKSPACE, args, changedPaths: [] };
    switch (call.name) {
      case 'workspace_read_files':
        return await readFiles(args, workspace);
      case 'workspace_list_directory': {
        const path = text(args.path) || '/';
        return done(await workspace.listDir(path).catch((error) => Promise.reject(isPolicyRefusal(error) ? new NamedRefusal(path, error) : error)));
      }
      case 'workspace_query':
        return done(await workspace.searchCode(text(args.query)));
      case 'files_make_edits':
      case 'files_create_new':
        return await runEdits(call, args, workspace, run);
      case 'terminal_run':
        return done(await workspace.executeCommand(text(args.command), workspace.realTerminal ? { background: args.background === true } : undefined));
      case 'credential_request': {
        const envKey = text(args.env_key).trim();
        if (!envKey) return { status: 'error', result: 'env_key is required.', args, changedPaths: [] };
        workspace.requestCredential({ provider: text(args.provider).trim() || envKey, envKey, reason: text(args.reason).trim() });
        return done(`Asked the user for ${envKey}. Their answer arrives as a new message; end this turn now.`);
      }
      default:
        return { status: 'error', result: `Unknown tool: ${call.name}`, args, changedPaths: [] };
    }
  } catch (error) {
    if (run.signal.aborted) throw error;
    if (error instanceof NamedRefusal) return { status: 'error', result: error.message, error: error.refusal.message, args, changedPaths: [], refused: true };
    return { status: 'error', result: (error as Error)?.message ?? String(error), args, changedPaths: [], ...(isPolicyRefusal(error) || isCommandRefusal(error) ? { refused: true } : {}) };
  }
}
