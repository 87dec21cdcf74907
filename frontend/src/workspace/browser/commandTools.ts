// What the emulated commands and the GitHub sync see of a browser folder's
// working copy: the workspace tools they call, paths resolved against the
// root and never leaving it, and the tree without what the agent may not see.
import { treeWithoutHidden } from '../aiFilePolicy';
import { SYSTEM_ROOTS } from '../tools/commandPaths';
import { escapesWorkspace } from '../tools/resolvePath';
import type { FileTreeNode, WorkspaceState } from '../types';
import type { BrowserWorkspaceTools } from './browserTools';

/** The part of the browser workspace tools the commands use. */
export type BrowserCommandTools = Pick<
  BrowserWorkspaceTools,
  'isActive' | 'readFile' | 'readBytes' | 'writeFile' | 'copyFile' | 'deleteEntry' | 'createFolder' | 'listDir' | 'listEntries'
>;

/**
 * A command's path as a workspace path: a relative one resolved against the
 * command's folder `cwd` ("/" unless a `cd` changed it), "." and empty
 * segments dropped, ".." going up but never above the root.
 */
export function resolveCommandPath(path: string, cwd = '/'): string {
  const segments: string[] = [];
  const slashed = path.replace(/\\/g, '/');
  const whole = slashed.startsWith('/') ? slashed : `${cwd}/${slashed}`;
  for (const segment of whole.split('/')) {
    if (segment === '' || segment === '.') continue;
    if (segment === '..') {
      if (segments.length === 0) throw new Error(escapesWorkspace(path));
      segments.pop();
    } else segments.push(segment);
  }
  return `/${segments.join('/')}`;
}

/** Where a command's output to /dev/null goes: nowhere. */
export const DISCARD_PATH = '/dev/null';

/**
 * The workspace path a command may write (create, change, copy to): a path
 * under a folder of the system ("/tmp/x.txt", "/etc/hosts") is none when the
 * project has no folder of that name, since the browser has no other folders
 * and the project's would get a file that a commit writes to disk.
 */
export function writableCommandPath(path: string, tree: readonly FileTreeNode[], cwd = '/'): string {
  const resolved = resolveCommandPath(path, cwd);
  const first = resolved.split('/')[1] ?? '';
  if (path.replace(/\\/g, '/').startsWith('/') && SYSTEM_ROOTS.has(first) && !tree.some((node) => node.name === first)) {
    throw new Error(
      `Cannot write ${resolved}: /${first} is not part of the project, and in the browser commands reach only the project's files ("/" is the project's folder). Write it inside the project instead.`,
    );
  }
  return resolved;
}

const DEBUG_ROOT = '/_debugauto';

function withoutExcluded(nodes: readonly FileTreeNode[]): FileTreeNode[] {
  return nodes
    .filter((node) => !node.excluded && node.path !== DEBUG_ROOT)
    .map((node) => (node.children ? { ...node, children: withoutExcluded(node.children) } : node));
}

/** The tree of the copy as the agent may see it: no hidden paths, no folders left out of the copy, nothing of the debug folder. */
export function visibleTree(state: Pick<WorkspaceState, 'fileTree' | 'aiFilePolicy'>): FileTreeNode[] {
  return withoutExcluded(treeWithoutHidden(state.fileTree, state.aiFilePolicy.hiddenPaths));
}

/** The node of `path` in the tree ("/" stands for the root's own children). */
export function findNode(tree: readonly FileTreeNode[], path: string): FileTreeNode | null {
  if (path === '/') return { name: '', kind: 'directory', path: '/', children: tree as FileTreeNode[] };
  for (const node of tree) {
    if (node.path === path) return node;
    if (node.kind === 'directory' && node.children && path.startsWith(`${node.path}/`)) return findNode(node.children, path);
  }
  return null;
}

/** Every node under `nodes`, depth first in tree order. */
export function walkNodes(nodes: readonly FileTreeNode[] | null | undefined, visit: (node: FileTreeNode, depth: number) => void, depth = 0): void {
  for (const node of nodes ?? []) {
    visit(node, depth);
    if (node.kind === 'directory') walkNodes(node.children, visit, depth + 1);
  }
}

/** The files at or under `path`, in tree order. */
export function filesUnder(tree: readonly FileTreeNode[], path: string): FileTreeNode[] {
  const node = findNode(tree, path);
  if (!node) return [];
  if (node.kind === 'file') return [node];
  const files: FileTreeNode[] = [];
  walkNodes(node.children, (child) => {
    if (child.kind === 'file') files.push(child);
  });
  return files;
}

/**
 * How a command names a file it reached under the operand `shown` (resolved to `root`): the
 * operand, and the rest of the path below it ("src/" and "/src/app.ts" give "src/app.ts"), as a
 * shell's commands name them. Without an operand (`shown` null) the path relative to `cwd`.
 */
export function shownUnder(shown: string | null, root: string, path: string, cwd = '/'): string {
  if (shown === null) {
    const base = cwd === '/' ? '/' : `${cwd}/`;
    return path.startsWith(base) ? path.slice(base.length) : path;
  }
  if (path === root) return shown;
  const rest = path.slice(root === '/' ? 1 : root.length + 1);
  return shown.endsWith('/') ? `${shown}${rest}` : `${shown}/${rest}`;
}

/** True for bytes that are no UTF-8 text: a NUL among the first 8,000, or bytes that do not decode. */
export function isBinaryBytes(bytes: Uint8Array): boolean {
  if (bytes.subarray(0, 8000).includes(0)) return true;
  try {
    new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    return false;
  } catch {
    return true;
  }
}
