// The tree the file tree shows: the listing with the brain folder made
// virtual (skills, memories and the whiteboards of the thread store), and the
// visibility rule applied at every level.
import { isAtOrUnder } from '../../../workspace/sync/tree';
import type { FileTreeNode } from '../../../workspace/types';

export const BRAIN_ROOT = '/.WorkspaceBrain';
export const BRAIN_SKILLS = '/.WorkspaceBrain/skills';
export const BRAIN_MEMORIES = '/.WorkspaceBrain/memories';
export const BRAIN_WHITEBOARDS = '/.WorkspaceBrain/whiteboards';
export const BRAIN_DATABASE = '/.WorkspaceBrain/workspace-history.sqlite';
export const PROJECT_MEMORY = '/.WorkspaceBrain/memories/user_memories.md';

/** A whiteboard of the thread store, as the tree lists it. */
export interface WhiteboardEntry {
  id: string;
  title?: string;
  createdAt?: number;
  deleted?: boolean;
  threadId?: string;
  turnId?: string;
  toolCallId?: string;
  sceneScript?: unknown;
  sceneCount?: number;
  assets?: unknown[];
  drawPlan?: Record<string, unknown>;
}

export interface DisplayNode extends FileTreeNode {
  children?: DisplayNode[] | null;
  whiteboard?: WhiteboardEntry;
}

export interface DisplayOptions {
  showIgnored: boolean;
  showDatabase: boolean;
}

/** The file name of the N-th (1-based) whiteboard. */
export function whiteboardFileName(title: string | undefined, position: number): string {
  const source = (title ?? '').trim() || `Whiteboard ${position}`;
  const stem = source
    .trim()
    .replace(/[^\p{L}\p{N}]+/gu, '-')
    .replace(/^-+|-+$/g, '')
    .slice(0, 54);
  return stem ? `${stem}.whiteboard` : `whiteboard-${position}.whiteboard`;
}

export function isBrainPath(path: string): boolean {
  return isAtOrUnder(path, BRAIN_ROOT);
}

/** A brain path never shown: anything under the brain root but skills, memories and whiteboards. */
export function isBrainInternal(path: string): boolean {
  if (!path.startsWith(`${BRAIN_ROOT}/`)) return false;
  return ![BRAIN_SKILLS, BRAIN_MEMORIES, BRAIN_WHITEBOARDS].some((base) => isAtOrUnder(path, base));
}

export function isVisible(node: Pick<FileTreeNode, 'path' | 'name'>, options: DisplayOptions): boolean {
  if (node.path === BRAIN_DATABASE) return options.showIgnored && options.showDatabase;
  if (isBrainInternal(node.path)) return false;
  if (isBrainPath(node.path)) return options.showIgnored;
  if (options.showIgnored) return true;
  return !node.name.startsWith('.') && !node.name.endsWith('.lock');
}

function virtualFolder(path: string, name: string, listed?: FileTreeNode): DisplayNode {
  return { ...(listed ?? {}), name, path, kind: 'directory', virtual: true, children: listed?.children ?? [] };
}

function brainChildren(listed: FileTreeNode[], whiteboards: readonly WhiteboardEntry[]): DisplayNode[] {
  const byPath = new Map<string, DisplayNode>();
  for (const child of listed) byPath.set(child.path, child);
  byPath.set(BRAIN_SKILLS, virtualFolder(BRAIN_SKILLS, 'skills', byPath.get(BRAIN_SKILLS)));
  byPath.set(BRAIN_MEMORIES, virtualFolder(BRAIN_MEMORIES, 'memories', byPath.get(BRAIN_MEMORIES)));
  const boards = whiteboards
    .filter((board) => !board.deleted)
    .slice()
    .sort((a, b) => (b.createdAt ?? 0) - (a.createdAt ?? 0));
  if (boards.length > 0) {
    const files: DisplayNode[] = boards.map((board, index) => ({
      name: whiteboardFileName(board.title, index + 1),
      path: `${BRAIN_WHITEBOARDS}/${board.id}.whiteboard`,
      kind: 'file',
      status: 'unmodified',
      virtual: true,
      whiteboard: board,
    }));
    byPath.set(BRAIN_WHITEBOARDS, { ...virtualFolder(BRAIN_WHITEBOARDS, 'whiteboards'), children: files });
  } else {
    byPath.delete(BRAIN_WHITEBOARDS);
  }
  return Array.from(byPath.values());
}

function filterVisible(nodes: DisplayNode[], options: DisplayOptions): DisplayNode[] {
  const out: DisplayNode[] = [];
  for (const node of nodes) {
    if (!isVisible(node, options)) continue;
    out.push(node.kind === 'directory' && node.children ? { ...node, children: filterVisible(node.children, options) } : node);
  }
  return out;
}

export function buildDisplayTree(tree: FileTreeNode[], whiteboards: readonly WhiteboardEntry[], options: DisplayOptions): DisplayNode[] {
  const index = tree.findIndex((node) => node.path === BRAIN_ROOT);
  const listed = index >= 0 ? tree[index] : undefined;
  const brain: DisplayNode = {
    ...(listed ?? { name: '.WorkspaceBrain', path: BRAIN_ROOT, kind: 'directory' }),
    kind: 'directory',
    virtual: true,
    children: brainChildren(listed?.children ?? [], whiteboards),
  };
  const top: DisplayNode[] = index >= 0 ? tree.map((node, i) => (i === index ? brain : node)) : [brain, ...tree];
  return filterVisible(top, options);
}

/** True when the brain root lists the history database. */
export function listsDatabase(tree: FileTreeNode[]): boolean {
  const brain = tree.find((node) => node.path === BRAIN_ROOT);
  return Boolean(brain?.children?.some((child) => child.path === BRAIN_DATABASE));
}
