// The file tree of a folder reached through a Remote Control tunnel: the
// desktop's own tree of it, from one "list_files" answer (every file, and
// beside them every folder, of the tree the desktop shows), so the page
// leaves out what the desktop's ignore rules leave out. A desktop that names
// no folders gets the folders of its files.
import { isObject } from '../../tunnel/brokerProtocol';
import type { FileTreeNode } from '../types';

export type ListTree = () => Promise<unknown>;

/** A rooted path of the answer, or null for anything else ("..", empty parts, no leading slash). */
function treePath(value: unknown): string | null {
  if (!isObject(value) || typeof value.path !== 'string') return null;
  const path = value.path;
  if (!path.startsWith('/') || path === '/') return null;
  const parts = path.slice(1).split('/');
  return parts.every((part) => part !== '' && part !== '.' && part !== '..') ? path : null;
}

/** The files and folders of a "list_files" answer's extra; folders null when the desktop sent none. */
export function readTreeAnswer(extra: unknown): { files: string[]; folders: string[] | null } {
  const entries = (key: string) => (isObject(extra) && Array.isArray(extra[key]) ? (extra[key] as unknown[]) : null);
  const files = (entries('files') ?? []).map(treePath).filter((path): path is string => path !== null);
  const listed = entries('folders');
  return { files, folders: listed ? listed.map(treePath).filter((path): path is string => path !== null) : null };
}

const byKindThenName = (a: FileTreeNode, b: FileTreeNode) => (a.kind === b.kind ? a.name.localeCompare(b.name) : a.kind === 'directory' ? -1 : 1);

/** The nested tree of these paths, folders first, each group by name; a file's folders are made when missing. */
export function treeOfPaths(files: readonly string[], folders: readonly string[]): FileTreeNode[] {
  const root: FileTreeNode = { name: '', kind: 'directory', path: '/', children: [] };
  const byPath = new Map<string, FileTreeNode>([['/', root]]);
  const folderAt = (path: string): FileTreeNode => {
    const known = byPath.get(path);
    if (known && known.kind === 'directory') return known;
    const cut = path.lastIndexOf('/');
    const parent = folderAt(cut === 0 ? '/' : path.slice(0, cut));
    const node: FileTreeNode = { name: path.slice(cut + 1), kind: 'directory', path, children: [] };
    parent.children!.push(node);
    byPath.set(path, node);
    return node;
  };
  for (const path of folders) folderAt(path);
  for (const path of files) {
    if (byPath.has(path)) continue;
    const cut = path.lastIndexOf('/');
    const node: FileTreeNode = { name: path.slice(cut + 1), kind: 'file', path };
    folderAt(cut === 0 ? '/' : path.slice(0, cut)).children!.push(node);
    byPath.set(path, node);
  }
  const sort = (nodes: FileTreeNode[]) => {
    nodes.sort(byKindThenName);
    for (const node of nodes) if (node.children) sort(node.children);
  };
  sort(root.children!);
  return root.children!;
}

/** The tree under "/"; a failed answer fails the walk. */
export async function buildTunnelTree(listTree: ListTree): Promise<FileTreeNode[]> {
  const { files, folders } = readTreeAnswer(await listTree());
  return treeOfPaths(files, folders ?? []);
}
