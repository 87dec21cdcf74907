// The command line of a browser folder. There is no shell: file commands are
// emulated over the working copy (globs and variables expanded, `cd` followed
// for the rest of the line, piped into each other and into files as a shell
// would), project programs are refused (nothing can run the project here),
// GitHub clone and push go through the web service, and any other command is
// a research command the web service runs; without a web service such a
// command is said to be unavailable in the browser edition.
import { getWorkspaceSnapshot } from '../store';
import type { WorkspaceState } from '../types';
import { parsePipeline, splitCommandList, type Pipeline, type ShellVariables } from './commandLine';
import { DISCARD_PATH, findNode, resolveCommandPath, visibleTree, writableCommandPath, type BrowserCommandTools } from './commandTools';
import { NO_WORKSPACE_OPEN } from './browserTools';
import { FILE_COMMANDS } from './fileCommands';
import { githubRepoOf } from './githubRepo';
import {
  importGitHubIntoBrowserWorkspace,
  publishBrowserWorkspaceToGitHub,
  type BrowserWorkspaceAccess,
} from './githubSync';
import { githubTokenOf } from './sessionCredentials';
import { expandWords } from './shellGlobs';
import { runResearchCommand, WEB_SERVICE_MISSING, type WebServiceOptions } from './webService';

export const PREVIEW_UNAVAILABLE = 'Preview publishing is no longer available. Use @PoweredByKestrevo for hosted preview builds.';
export const GITHUB_TOKEN_REQUIRED =
  'GitHub token is required. Use credential.request with provider "github" and env_key "GITHUB_TOKEN", then retry this command.';
export const NO_CLONE_REPO = 'Could not find a GitHub repository in the clone command.';
export const GITHUB_UNAVAILABLE = 'GitHub import and push are not available in this workspace.';

const PROJECT_PROGRAMS = new Set([
  'npm', 'pnpm', 'yarn', 'bun', 'node', 'python', 'python3', 'pip', 'pip3', 'pytest', 'vitest', 'jest', 'tsc', 'vite',
  'next', 'astro', 'cargo', 'go', 'ruby', 'php', 'java',
]);

/** A command line the browser refuses to run (a project program): it did not run, and says why. */
export class CommandRefusal extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'CommandRefusal';
  }
}

export const isCommandRefusal = (error: unknown): error is CommandRefusal => error instanceof CommandRefusal;

export function projectProgramRefusal(program: string): string {
  return [
    `Browser terminal cannot run \`${program}\` because it cannot run the project.`,
    'Project programs (installs, builds, tests, scripts) cannot run in a browser; the Quorvex desktop app runs them on the user\'s computer.',
    'Ask the user to run it there, or to open this page on the desktop\'s Remote Control tunnel, where commands run in the desktop\'s folder.',
  ].join('\n');
}

const PREVIEW_COMMAND = /\b(?:publish[-_ ]?preview|preview[-_ ]?publish|preview:publish)\b/i;

export interface BrowserCommandContext {
  /** The workspace's state; the store's snapshot when absent. */
  getState?: () => WorkspaceState;
  /** What the GitHub clone and push need; without it they fail with a clear text. */
  github?: Omit<BrowserWorkspaceAccess, 'tools'>;
  webService?: WebServiceOptions;
}

interface RunScope {
  tools: BrowserCommandTools;
  context: BrowserCommandContext;
  state: () => WorkspaceState;
  /** The folder the commands run in: "/" until a `cd` of the line changes it. */
  cwd: string;
  /** How many of the line's commands were refused (project programs): a line of nothing else ran nothing. */
  refusals: number;
}

/** What the emulated shell runs itself, named when a command is not among them. */
export const EMULATED_COMMANDS =
  'pwd, cd, ls, tree, find, cat, head, tail, grep, rg, wc, sort, uniq, sed -n, mkdir, touch, cp, mv, rm, echo, printf, true and false';

export function unavailableCommand(program: string): string {
  return [
    `\`${program}\` is not available in the browser edition.`,
    `Its shell runs ${EMULATED_COMMANDS} on the folder's copy (joined with ;, &&, || and |); other commands go to the web service, and this page's server has none.`,
    "The Quorvex desktop app runs every command in the user's folder.",
  ].join('\n');
}

/** The variables a command line sees: the folder it runs in, and "/" (the project's folder) as home. */
const variablesOf = (scope: RunScope): ShellVariables => ({ HOME: '/', PWD: scope.cwd, OLDPWD: scope.cwd });

/** The program's name: leading VAR=value assignments skipped, a path reduced to its last part. */
function programOf(argv: readonly string[]): { program: string; args: string[] } {
  let index = 0;
  while (index < argv.length - 1 && /^[A-Za-z_][A-Za-z0-9_]*=/.test(argv[index])) index += 1;
  const word = argv[index] ?? '';
  return { program: word.slice(word.replace(/\\/g, '/').lastIndexOf('/') + 1), args: argv.slice(index + 1) };
}

function lineCountOf(text: string): number {
  if (text === '') return 0;
  const breaks = text.split('\n').length - 1;
  return text.endsWith('\n') ? breaks : breaks + 1;
}

const ESCAPES: Record<string, string> = { n: '\n', t: '\t', r: '\r', '\\': '\\', a: '\x07', b: '\b', f: '\f', v: '\v', '0': '\0' };
const unescape = (text: string) => text.replace(/\\([ntr\\abfv0])/g, (_, c: string) => ESCAPES[c]);

/** The text `echo` prints, its line feed included unless -n. */
function echoText(args: readonly string[]): string {
  let newline = true;
  let escapes = false;
  let index = 0;
  while (index < args.length && /^-[neE]+$/.test(args[index])) {
    if (args[index].includes('n')) newline = false;
    if (args[index].includes('e')) escapes = true;
    if (args[index].includes('E')) escapes = false;
    index += 1;
  }
  const text = args.slice(index).join(' ');
  return (escapes ? unescape(text) : text) + (newline ? '\n' : '');
}

/** The text `printf` prints: its format with escapes, %s/%d taking the arguments in turn, "%%" a percent sign. */
function printfText(args: readonly string[]): string {
  const [format = '', ...values] = args;
  let next = 0;
  return unescape(format).replace(/%([%sdib])/g, (_, conversion: string) => {
    if (conversion === '%') return '%';
    const value = values[next++] ?? '';
    if (conversion === 'd' || conversion === 'i') return String(Number.parseInt(value, 10) || 0);
    return conversion === 'b' ? unescape(value) : value;
  });
}

async function writeRedirect(redirect: NonNullable<Pipeline['redirect']>, text: string, scope: RunScope): Promise<string> {
  if (redirect.target.startsWith('/') && resolveCommandPath(redirect.target) === DISCARD_PATH) return '';
  const path = writableCommandPath(redirect.target, visibleTree(scope.state()), scope.cwd);
  let before = '';
  if (redirect.append) {
    const bytes = await scope.tools.readBytes(path).catch(() => null);
    if (bytes) {
      // The copy is written as text: a file that is no UTF-8 text (Latin-1, an image) would come back
      // changed in every byte it holds outside UTF-8, so it is left as it is.
      try {
        before = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
      } catch {
        throw new Error(`bash: ${redirect.target}: not UTF-8 text; the browser edition appends to text files only, and the file was left as it was`);
      }
    }
  }
  await scope.tools.writeFile(path, before + text, { source: 'browser-command' });
  return `${redirect.append ? 'Appended to' : 'Wrote'} ${path} (${lineCountOf(text)} lines).`;
}

/**
 * The positional words of a git command, option values skipped. As in git,
 * only the first names the repository ("git push origin feature/x" names
 * none: "feature/x" is a branch).
 */
const CLONE_VALUE_OPTIONS = new Set(['--depth', '-o', '--origin', '-c', '--config', '--reference', '--template', '-j', '--jobs', '-u', '--upload-pack']);
const PUSH_VALUE_OPTIONS = new Set(['-o', '--push-option', '--repo', '--receive-pack', '--exec']);

function gitOperands(args: readonly string[], valueOptions: ReadonlySet<string>): { positional: string[]; branch: string | null } {
  const positional: string[] = [];
  let branch: string | null = null;
  for (let i = 0; i < args.length; i += 1) {
    const arg = args[i];
    if (arg === '--') continue;
    if (arg.startsWith('--branch=')) branch = arg.slice(9);
    else if (arg === '-b' || arg === '--branch') branch = args[++i] ?? null;
    else if (valueOptions.has(arg)) i += 1;
    else if (!arg.startsWith('-')) positional.push(arg);
  }
  return { positional, branch: branch?.trim() || null };
}

function githubAccess(scope: RunScope): BrowserWorkspaceAccess {
  if (!scope.context.github) throw new Error(GITHUB_UNAVAILABLE);
  return { ...scope.context.github, tools: scope.tools, webService: scope.context.webService ?? scope.context.github.webService };
}

async function cloneCommand(args: readonly string[], scope: RunScope): Promise<string> {
  const { positional, branch } = gitOperands(args, CLONE_VALUE_OPTIONS);
  const repoUrl = githubRepoOf(positional.slice(0, 1));
  if (!repoUrl) throw new Error(NO_CLONE_REPO);
  if (!githubTokenOf(scope.state().browserSessionCredentials)) throw new Error(GITHUB_TOKEN_REQUIRED);
  const result = await importGitHubIntoBrowserWorkspace(githubAccess(scope), { repoUrl, branch, mode: 'merge' });
  return [
    'Imported GitHub repository into Browser Mode workspace.',
    `Repository: ${result.repoUrl}`,
    `Branch: ${result.branch || 'default'}`,
    `Files: ${result.fileCount}`,
  ].join('\n');
}

async function pushCommand(args: readonly string[], scope: RunScope): Promise<string> {
  const { positional } = gitOperands(args, PUSH_VALUE_OPTIONS);
  if (!githubTokenOf(scope.state().browserSessionCredentials)) throw new Error(GITHUB_TOKEN_REQUIRED);
  const target = await publishBrowserWorkspaceToGitHub(githubAccess(scope), { repoUrl: githubRepoOf(positional.slice(0, 1)) });
  return [
    'Pushed Browser Mode workspace to GitHub.',
    `Repository: ${target.repoUrl}`,
    `Branch: ${target.branch}`,
    `Commit: ${target.lastCommitSha}`,
    `URL: ${target.branchUrl}`,
  ].join('\n');
}

async function researchCommand(text: string, program: string, scope: RunScope): Promise<string> {
  const answer = await runResearchCommand(text, scope.context.webService).catch((error: unknown) => {
    if ((error as { reason?: unknown })?.reason === WEB_SERVICE_MISSING) throw new Error(unavailableCommand(program));
    throw error;
  });
  const output = [answer.stdout, answer.stderr].filter((part) => part.trim() !== '').map((part) => part.replace(/\n+$/, ''));
  return output.length > 0 ? output.join('\n') : `Command exited with code ${answer.exitCode}.`;
}

const SHELL_WORDS = new Set(['echo', 'printf', 'true', 'false', ':', 'cd']);
const isEmulated = (program: string) => SHELL_WORDS.has(program) || Object.prototype.hasOwnProperty.call(FILE_COMMANDS, program);

/** `cd`: the folder the rest of the line runs in; "~", "/" or nothing is the project's folder. */
function changeFolder(args: readonly string[], scope: RunScope): string {
  const target = args.find((arg) => arg !== '--') ?? '/';
  const path = resolveCommandPath(target === '-' ? scope.cwd : target, scope.cwd);
  const node = findNode(visibleTree(scope.state()), path);
  if (!node) throw new Error(`cd: ${target}: No such file or directory`);
  if (node.kind !== 'directory') throw new Error(`cd: ${target}: Not a directory`);
  return path;
}

/**
 * Runs a pipeline of emulated commands in turn, each reading what the one
 * before printed; the last one's output is the answer, or goes to the file
 * its redirection names.
 */
async function runPipeline(pipeline: Pipeline, scope: RunScope): Promise<string> {
  let stdin: string | null = null;
  let output = '';
  for (const [index, stage] of pipeline.stages.entries()) {
    const words = expandWords(stage, visibleTree(scope.state()), scope.cwd);
    const { program, args } = programOf(words);
    const piped = index < pipeline.stages.length - 1 || pipeline.redirect !== null;
    if (program === 'echo' || program === 'printf') {
      output = program === 'echo' ? echoText(args) : printfText(args);
    } else if (program === 'true' || program === ':' || program === 'cd') {
      // A `cd` inside a pipeline changes no folder, as in a shell's subshell.
      if (program === 'cd') changeFolder(args, scope);
      output = '';
    } else if (program === 'false') {
      // It fails printing nothing; piped on, only the last command's failure counts.
      if (index === pipeline.stages.length - 1) throw new Error('');
      output = '';
    } else {
      output = await FILE_COMMANDS[program](args, { tools: scope.tools, tree: () => visibleTree(scope.state()), stdin, piped, cwd: scope.cwd });
      // What a command prints ends with a line feed, as it reaches the next command or a file.
      if (piped && output !== '' && !output.endsWith('\n')) output += '\n';
    }
    stdin = output;
  }
  if (pipeline.redirect) return writeRedirect(pipeline.redirect, output, scope);
  return output.replace(/\n$/, '');
}

async function runOne(text: string, scope: RunScope): Promise<string> {
  const pipeline = parsePipeline(text, variablesOf(scope));
  const commands = pipeline.stages.map((stage) => programOf(stage.map((word) => word.text)));
  if (!pipeline.unsupported && pipeline.stages.length === 1 && !pipeline.redirect && commands[0].program === 'cd') {
    scope.cwd = changeFolder(commands[0].args, scope);
    return '';
  }
  const refused = commands.find(({ program }) => PROJECT_PROGRAMS.has(program));
  if (refused) {
    scope.refusals += 1;
    return projectProgramRefusal(refused.program);
  }
  if (PREVIEW_COMMAND.test(text)) throw new Error(PREVIEW_UNAVAILABLE);
  const { program, args } = commands[0];
  const name = program.toLowerCase();
  if (name === 'git' && args[0]?.toLowerCase() === 'clone') return cloneCommand(args.slice(1), scope);
  if (name === 'gh' && args[0]?.toLowerCase() === 'repo' && args[1]?.toLowerCase() === 'clone') return cloneCommand(args.slice(2), scope);
  if (name === 'git' && args[0]?.toLowerCase() === 'push') return pushCommand(args.slice(1), scope);
  if (!pipeline.unsupported && commands.every((command) => isEmulated(command.program))) return runPipeline(pipeline, scope);
  const unknown = commands.find((command) => !isEmulated(command.program))?.program ?? (pipeline.unsupported ? text.trim() : program);
  return researchCommand(text, unknown, scope);
}

/**
 * Runs a command line in a browser folder. Several commands run in turn and
 * their outputs are joined by blank lines (a command that prints nothing adds
 * none); a failed command skips those joined to it by "&&", a command that
 * did not fail those joined by "||", and when the last command run failed the
 * whole line fails with every output so far.
 */
export async function executeBrowserCommand(command: string, tools: BrowserCommandTools, context: BrowserCommandContext = {}): Promise<string> {
  if (!tools.isActive()) throw new Error(NO_WORKSPACE_OPEN);
  const scope: RunScope = { tools, context, state: context.getState ?? getWorkspaceSnapshot, cwd: '/', refusals: 0 };
  const parts = splitCommandList(command);
  if (parts.length === 0) throw new Error('No command to run.');
  const outputs: string[] = [];
  let failed = false;
  for (const part of parts) {
    if ((failed && part.after === '&&') || (!failed && part.after === '||')) continue;
    try {
      outputs.push(await runOne(part.text, scope));
      failed = false;
    } catch (error) {
      if ((error as { name?: unknown })?.name === 'AbortError') throw error;
      outputs.push(error instanceof Error ? error.message : String(error));
      failed = true;
    }
  }
  const shown = outputs.map((output) => output.replace(/\n+$/, '')).filter((output) => output !== '');
  const text = outputs.length === 1 ? outputs[0] : shown.join('\n\n');
  if (failed) throw new Error(text || 'Command exited with code 1.');
  // A line of which every command was refused ran nothing: it answers the refusal, told apart from a line that ran.
  if (scope.refusals === outputs.length) throw new CommandRefusal(text);
  return text;
}
