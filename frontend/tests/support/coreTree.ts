// File trees as the core answers vantor_build_file_tree: every node with the keys the core writes (what it
// does not know is null), folders with their file counts, and the count of files at the top.
import type { CommandAnswer } from '../../src/core/bridge';
import type { FileTreeNode } from '../../src/core/pageRecords.generated';

/** A node as a fixture names it: its name, kind and path, and a folder's children. */
export interface NamedNode {
  readonly name: string;
  readonly kind: 'file' | 'directory';
  readonly path: string;
  readonly children?: readonly NamedNode[] | null;
}

const filesIn = (nodes: readonly FileTreeNode[]): number =>
  nodes.reduce((sum, node) => sum + (node.kind === 'file' ? 1 : (node.fileCount ?? 0)), 0);

/** The node as the core writes it. */
export function coreNode(node: NamedNode): FileTreeNode {
  const children = node.kind === 'directory' ? (node.children ?? []).map(coreNode) : null;
  return {
    name: node.name,
    kind: node.kind,
    path: node.path,
    status: 'unmodified',
    lastModifiedBy: null,
    lastModifiedAt: null,
    lineCount: null,
    fileCount: children ? filesIn(children) : null,
    size: node.kind === 'file' ? 0 : null,
    mtimeMs: null,
    children,
  };
}

/** The core's answer for these top nodes (no largest files unless given). */
export function coreTreeAnswer(
  top: readonly NamedNode[],
  largestFiles: CommandAnswer<'vantor_build_file_tree'>['largestFiles'] = [],
): CommandAnswer<'vantor_build_file_tree'> {
  const tree = top.map(coreNode);
  return { tree, largestFiles, rootFileCount: filesIn(tree) };
}
