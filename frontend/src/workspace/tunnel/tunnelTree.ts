// The file tree of a folder reached through a Remote Control tunnel: one
// "list_directories" per folder, breadth first, from the desktop's listing
// lines ("dir: name" / "file: name"). Folders the desktop's tree leaves out
// are shown but not entered, and the walk stops after a bounded number of
// folders so a huge folder cannot stall the page.
import type { FileTreeNode } from '../types';

export type ListFolder = (path: string) => Promise<string>;

/** Folders shown empty: their contents are never part of the workspace tree. */
const NOT_ENTERED = new Set(['.git', 'node_modules']);
export const MAX_LISTED_FOLDERS = 400;

/** The entries of one listing answer, folders first, each group by name. */
export function readListing(text: string, parent: string): FileTreeNode[] {
  const nodes: FileTreeNode[] = [];
  for (const raw of text.split('\n')) {
    const line = raw.trimEnd();
    const kind = line.startsWith('dir: ') ? 'directory' : line.startsWith('file: ') ? 'file' : null;
    if (!kind) continue;
    const name = line.slice(kind === 'directory' ? 5 : 6);
    if (!name || name === '.' || name === '..' || name.includes('/')) continue;
    const path = parent === '/' ? `/${name}` : `${parent}/${name}`;
    nodes.push(kind === 'directory' ? { name, kind, path, children: [] } : { name, kind, path });
  }
  return nodes.sort((a, b) => (a.kind === b.kind ? a.name.localeCompare(b.name) : a.kind === 'directory' ? -1 : 1));
}

/** The tree under "/"; a failed listing of the root fails the walk, a failed sub-folder stays empty. */
export async function buildTunnelTree(list: ListFolder, maxFolders = MAX_LISTED_FOLDERS): Promise<FileTreeNode[]> {
  const root = readListing(await list('/'), '/');
  const queue: FileTreeNode[] = root.filter((node) => node.kind === 'directory');
  let listed = 1;
  while (queue.length > 0 && listed < maxFolders) {
    const folder = queue.shift() as FileTreeNode;
    if (NOT_ENTERED.has(folder.name)) {
      folder.excluded = true;
      continue;
    }
    listed += 1;
    let answer: string;
    try {
      answer = await list(folder.path);
    } catch {
      continue;
    }
    folder.children = readListing(answer, folder.path);
    for (const child of folder.children) if (child.kind === 'directory') queue.push(child);
  }
  for (const folder of queue) if (NOT_ENTERED.has(folder.name)) folder.excluded = true;
  return root;
}
