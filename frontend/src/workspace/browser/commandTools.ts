// What the emulated commands and the GitHub sync see of a browser folder's
// working copy: the workspace tools they call, paths resolved against the
// root and never leaving it, and the tree without what the agent may not see.
import { treeWithoutHidden } from '../aiFilePolicy';
import { SYSTEM_ROOTS } from '../tools/commandPaths';
import { escapesWorkspace } from '../tools/resolvePath';
import type { FileTreeNode, WorkspaceState } from '../types';
import type { BrowserWorkspaceTools } from './browserTools';

/** The part of the browser workspace tools the commands use. */
export type BrowserCommandTools = Pick<BrowserWorkspaceTools, 'isActive' | 'readFile' | 'writeFile' | 'deleteEntry' | 'createFolder' | 'listDir'>;

/**
 * A command's path as a workspace path: resolved against "/", "." and empty
 * segments dropped, ".." going up but never above the root.
 */
export function resolveCommandPath(path: string): string {
  const segments: string[] = [];
  for (const segment of path.replace(/\\/g, '/').split('/')) {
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
export function writableCommandPath(path: string, tree: readonly FileTreeNode[]): string {
  const resolved = resolveCommandPath(path);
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
export function walkNodes(nodes: readonly FileTreeNode[] | undefined, visit: (node: FileTreeNode, depth: number) => void, depth = 0): void {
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
