// Changes of the file tree in place of a full reload: only the changed branch
// is rebuilt; unchanged subtrees keep their identity.
import type { FileTreeNode } from '../types';

function segmentsOf(path: string): string[] {
  return path.split('/').filter(Boolean);
}

export function compareNodes(a: FileTreeNode, b: FileTreeNode): number {
  if (a.kind !== b.kind) return a.kind === 'directory' ? -1 : 1;
  const left = a.name.toLowerCase();
  const right = b.name.toLowerCase();
  return left < right ? -1 : left > right ? 1 : 0;
}

export function sortNodes(nodes: FileTreeNode[]): FileTreeNode[] {
  return [...nodes].sort(compareNodes);
}

function folderNode(path: string, name: string): FileTreeNode {
  return { name, kind: 'directory', path, status: 'unmodified', children: [] };
}

/** Inserts a node at `path`, creating missing folders; an existing node takes the new kind. */
export function insertNode(tree: FileTreeNode[], path: string, kind: 'file' | 'directory', node?: Partial<FileTreeNode>): FileTreeNode[] {
  const segments = segmentsOf(path);
  if (segments.length === 0) return tree;
  const walk = (nodes: FileTreeNode[], depth: number): FileTreeNode[] => {
    const name = segments[depth];
    const nodePath = `/${segments.slice(0, depth + 1).join('/')}`;
    const last = depth === segments.length - 1;
    const index = nodes.findIndex((entry) => entry.name === name);
    if (last) {
      if (index >= 0) {
        const existing = nodes[index];
        if (existing.kind === kind && existing.path === nodePath && !node) return nodes;
        const replaced: FileTreeNode = {
          ...existing,
          ...node,
          kind,
          path: nodePath,
          name,
          ...(kind === 'directory' ? { children: existing.children ?? node?.children ?? [] } : { children: undefined }),
        };
        if (kind === 'file') delete replaced.children;
        const next = [...nodes];
        next[index] = replaced;
        return existing.kind !== kind ? sortNodes(next) : next;
      }
      const created: FileTreeNode =
        kind === 'directory'
          ? { ...folderNode(nodePath, name), ...node, path: nodePath, name, kind }
          : { name, kind: 'file', path: nodePath, status: 'unmodified', ...node };
      if (created.kind === 'directory' && !created.children) created.children = [];
      return sortNodes([...nodes, created]);
    }
    if (index >= 0 && nodes[index].kind === 'directory') {
      const folder = nodes[index];
      const children = walk(folder.children ?? [], depth + 1);
      if (children === folder.children) return nodes;
      const next = [...nodes];
      next[index] = { ...folder, children };
      return next;
    }
    const folder = folderNode(nodePath, name);
    folder.children = walk([], depth + 1);
    const without = index >= 0 ? nodes.filter((_, i) => i !== index) : nodes;
    return sortNodes([...without, folder]);
  };
  return walk(tree, 0);
}

/** Takes the node at `path` out of its parent; nothing happens when a segment is missing. */
export function removeNode(tree: FileTreeNode[], path: string): FileTreeNode[] {
  const segments = segmentsOf(path);
  if (segments.length === 0) return tree;
  const walk = (nodes: FileTreeNode[], depth: number): FileTreeNode[] => {
    const index = nodes.findIndex((entry) => entry.name === segments[depth]);
    if (index < 0) return nodes;
    if (depth === segments.length - 1) return nodes.filter((_, i) => i !== index);
    const folder = nodes[index];
    if (!folder.children) return nodes;
    const children = walk(folder.children, depth + 1);
    if (children === folder.children) return nodes;
    const next = [...nodes];
    next[index] = { ...folder, children };
    return next;
  };
  return walk(tree, 0);
}

export function findNode(tree: FileTreeNode[], path: string): FileTreeNode | null {
  const segments = segmentsOf(path);
  let nodes = tree;
  let found: FileTreeNode | null = null;
  for (const segment of segments) {
    found = nodes.find((entry) => entry.name === segment) ?? null;
    if (!found) return null;
    nodes = found.children ?? [];
  }
  return found;
}

function repath(node: FileTreeNode, from: string, to: string): FileTreeNode {
  const path = node.path === from ? to : `${to}${node.path.slice(from.length)}`;
  const moved: FileTreeNode = { ...node, path };
  if (node.children) moved.children = node.children.map((child) => repath(child, from, to));
  return moved;
}

/** Moves the node at `from` (with its descendants) to `to`, creating missing folders. */
export function moveNode(tree: FileTreeNode[], from: string, to: string): FileTreeNode[] {
  const node = findNode(tree, from);
  if (!node) return tree;
  const name = segmentsOf(to).pop() ?? node.name;
  const moved = { ...repath(node, from, to), name };
  const without = removeNode(tree, from);
  return insertNode(without, to, moved.kind, moved);
}

/** True when `path` is `base` or lies under it. */
export function isAtOrUnder(path: string, base: string): boolean {
  return path === base || path.startsWith(`${base}/`);
}
