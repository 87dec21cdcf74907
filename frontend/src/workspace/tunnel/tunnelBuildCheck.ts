// The automatic build check of a desktop folder reached through the tunnel,
// after the agent changed files: the project folders the changed files lie
// in are found from the desktop's listings (deepest first; a folder's first
// marker of package.json, Cargo.toml, go.mod, pyproject.toml and
// requirements.txt names it), the top one's build command runs in the
// desktop's terminal, and the run's exit decides.
import { isObject } from '../../tunnel/brokerProtocol';
import type { TerminalReceipt } from '../tools/terminalReceipt';

export const BUILD_CHECK_PASSED = 'Automatic build check passed.';
export const BUILD_CHECK_FAILED = 'Automatic build check failed.';

const MARKERS = ['package.json', 'Cargo.toml', 'go.mod', 'pyproject.toml', 'requirements.txt'] as const;
const VITE_CONFIGS = ['vite.config.js', 'vite.config.ts', 'vite.config.mjs', 'vite.config.cjs'];
const NEXT_CONFIGS = ['next.config.js', 'next.config.ts', 'next.config.mjs', 'next.config.cjs'];
const TAIL_LINES = 40;

export interface BuildCheckAccess {
  /** The raw listing lines of a folder ("dir: name", "file: name"). */
  listFolder(path: string): Promise<string>;
  readFile(path: string): Promise<string>;
  execute(command: string): Promise<TerminalReceipt>;
}

export interface BuildCheckCommand {
  kind: string;
  /** The project folder, "/" for the root. */
  folder: string;
  command: string;
  label: string;
}

export interface BuildCheckReceipt extends BuildCheckCommand {
  status: 'passed' | 'failed';
  message: string;
  exitCode: number | null;
  detail: string;
}

const parentOf = (path: string): string => {
  const cut = path.replace(/\/+$/, '').lastIndexOf('/');
  return cut <= 0 ? '/' : path.slice(0, cut);
};
const join = (folder: string, name: string) => (folder === '/' ? `/${name}` : `${folder}/${name}`);

/** A folder path as one shell word. */
export function shellQuoted(word: string): string {
  return `'${word.replace(/'/g, `'\\''`)}'`;
}

function filesOf(listing: string): { files: Set<string>; folders: Set<string> } {
  const files = new Set<string>();
  const folders = new Set<string>();
  for (const line of listing.split('\n')) {
    if (line.startsWith('file: ')) files.add(line.slice(6).trimEnd());
    else if (line.startsWith('dir: ')) folders.add(line.slice(5).trimEnd());
  }
  return { files, folders };
}

function managerOf(files: Set<string>): string {
  if (files.has('pnpm-lock.yaml')) return 'pnpm';
  if (files.has('yarn.lock')) return 'yarn';
  if (files.has('bun.lockb') || files.has('bun.lock')) return 'bun';
  return 'npm';
}

const toolCommand = (manager: string, tool: string) => (manager === 'npm' ? `npx ${tool}` : `${manager} exec ${tool}`);

/** The build command of the project the changed paths belong to; null when none applies. */
export async function detectTunnelBuildCommand(access: BuildCheckAccess, changedPaths: readonly string[]): Promise<BuildCheckCommand | null> {
  const listings = new Map<string, Promise<ReturnType<typeof filesOf> | null>>();
  const listed = (folder: string) => {
    let found = listings.get(folder);
    if (!found) {
      found = access.listFolder(folder).then(filesOf, () => null);
      listings.set(folder, found);
    }
    return found;
  };
  const candidates: { folder: string; marker: string; depth: number }[] = [];
  const seen = new Set<string>();
  for (const changed of changedPaths.length > 0 ? changedPaths : ['/']) {
    for (let folder = parentOf(`/${changed.replace(/^\/+/, '')}`); ; folder = parentOf(folder)) {
      if (!seen.has(folder)) {
        seen.add(folder);
        const entries = await listed(folder);
        const marker = entries ? MARKERS.find((name) => entries.files.has(name)) : undefined;
        if (marker) candidates.push({ folder, marker, depth: folder === '/' ? 0 : folder.split('/').length - 1 });
      }
      if (folder === '/') break;
    }
  }
  candidates.sort((a, b) => b.depth - a.depth || MARKERS.indexOf(a.marker as never) - MARKERS.indexOf(b.marker as never));
  const top = candidates[0];
  if (!top) return null;
  const at = (kind: string, command: string, label: string): BuildCheckCommand => ({
    kind,
    folder: top.folder,
    command: top.folder === '/' ? command : `cd ${shellQuoted(top.folder.slice(1))} && ${command}`,
    label,
  });
  if (top.marker === 'go.mod') return at('go', 'go build ./...', 'go build');
  if (top.marker === 'Cargo.toml') return at('rust', 'cargo check', 'cargo check');
  if (top.marker !== 'package.json') return at('python', 'python3 -m compileall -q .', 'python compileall');

  const entries = await listed(top.folder);
  if (!entries) return null;
  let scripts: Record<string, unknown> = {};
  try {
    const parsed: unknown = JSON.parse(await access.readFile(join(top.folder, 'package.json')));
    if (isObject(parsed) && isObject(parsed.scripts)) scripts = parsed.scripts;
  } catch {
    return null;
  }
  const build = typeof scripts.build === 'string';
  const vite = VITE_CONFIGS.some((name) => entries.files.has(name));
  const next = NEXT_CONFIGS.some((name) => entries.files.has(name));
  if ((!build && !vite && !next) || !entries.folders.has('node_modules')) return null;
  const manager = managerOf(entries.files);
  const runBuild = `${manager} run build`;
  if (vite) return build ? at('vite', runBuild, runBuild) : at('vite', toolCommand(manager, 'vite build'), 'vite build');
  if (next) return build ? at('next', runBuild, runBuild) : at('next', toolCommand(manager, 'next build'), 'next build');
  return at('node', runBuild, runBuild);
}

const tail = (text: string) => text.split('\n').slice(-TAIL_LINES).join('\n').trim();

/** Runs the check of the changed project; null when no check applies. A run that could not be carried out fails. */
export async function runTunnelBuildCheck(access: BuildCheckAccess, changedPaths: readonly string[]): Promise<BuildCheckReceipt | null> {
  const check = await detectTunnelBuildCommand(access, changedPaths);
  if (!check) return null;
  let receipt: TerminalReceipt;
  try {
    receipt = await access.execute(check.command);
  } catch (error) {
    if (error instanceof Error && error.name === 'AbortError') throw error;
    return { ...check, status: 'failed', message: BUILD_CHECK_FAILED, exitCode: null, detail: tail(error instanceof Error ? error.message : String(error)) };
  }
  const exit = receipt.boundary?.exitCode;
  const exitCode = typeof exit === 'number' ? exit : null;
  const stopped = receipt.boundary?.status === 'stopped';
  const passed = !stopped && (exitCode === null || exitCode === 0);
  const output = tail(String(receipt.boundary?.recentOutput ?? receipt.text ?? ''));
  return { ...check, status: passed ? 'passed' : 'failed', message: passed ? BUILD_CHECK_PASSED : BUILD_CHECK_FAILED, exitCode, detail: passed ? '' : output };
}

/** What the agent reads of a check. */
export function buildCheckText(receipt: BuildCheckReceipt): string {
  const head = `${receipt.message} (${receipt.label}${receipt.folder === '/' ? '' : ` in ${receipt.folder}`}${receipt.exitCode === null ? '' : `, exit ${receipt.exitCode}`})`;
  return receipt.detail ? `${head}\n${receipt.detail}` : head;
}
