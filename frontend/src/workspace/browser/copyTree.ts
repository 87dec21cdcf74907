// The file tree of a browser folder, built from its working copy with the
// store's change meta on every node.
import type { ChangeMeta, FileTreeNode } from '../types';
import { BRAIN_FOLDER, UNIVERSALLY_IGNORED_DIRECTORIES, type CopyExclusions } from './exclusions';
import { yieldToPage, type DirectoryHandle } from './handles';

const SLICE = 200;

/** The brain folder first, then folders before files, then names in locale order. */
export function compareCopyNodes(a: FileTreeNode, b: FileTreeNode): number {
  const brainA = a.kind === 'directory' && a.name === BRAIN_FOLDER;
  const brainB = b.kind === 'directory' && b.name === BRAIN_FOLDER;
  if (brainA !== brainB) return brainA ? -1 : 1;
  if (a.kind !== b.kind) return a.kind === 'directory' ? -1 : 1;
  return a.name.localeCompare(b.name);
}

function withMeta(node: FileTreeNode, meta: ChangeMeta | undefined): FileTreeNode {
  node.status = meta?.status ?? 'unmodified';
  node.lastModifiedBy = meta?.lastModifiedBy ?? null;
  node.lastModifiedAt = meta?.lastModifiedAt ?? null;
  return node;
}

export async function buildCopyTree(
  copy: DirectoryHandle,
  exclusions: CopyExclusions,
  changeMeta: Readonly<Record<string, ChangeMeta>>,
): Promise<FileTreeNode[]> {
  let seen = 0;
  const build = async (dir: DirectoryHandle, base: string): Promise<FileTreeNode[]> => {
    const nodes: FileTreeNode[] = [];
    for await (const [name, handle] of dir.entries()) {
      seen += 1;
      if (seen % SLICE === 0) await yieldToPage();
      const path = `${base}/${name}`;
      if (exclusions.isExcluded(path, handle.kind)) {
        if (handle.kind === 'directory' && UNIVERSALLY_IGNORED_DIRECTORIES.has(name)) {
          nodes.push(withMeta({ name, kind: 'directory', path, children: [], excluded: true }, changeMeta[path]));
        }
        continue;
      }
      const node: FileTreeNode = { name, kind: handle.kind, path };
      if (handle.kind === 'directory') node.children = await build(handle, path);
      nodes.push(withMeta(node, changeMeta[path]));
    }
    return nodes.sort(compareCopyNodes);
  };
  return build(copy, '');
}
