// The rows on screen: the display tree walked in order, into expanded
// folders only. Top-level folders start expanded, deeper ones collapsed; a
// folder the workspace leaves out never opens.
import type { DisplayNode } from './displayTree';

export interface TreeRow {
  node: DisplayNode;
  depth: number;
}

/** Folder expansion set by the user, by path; folders not named here take their default. */
export type Expansion = ReadonlyMap<string, boolean>;

export function isExpanded(expansion: Expansion, path: string, depth: number): boolean {
  return expansion.get(path) ?? depth === 0;
}

/** The expansion with every folder above `path` open. */
export function withPathOpen(expansion: Expansion, path: string): Expansion {
  const parts = path.split('/').filter(Boolean);
  let next: Map<string, boolean> | null = null;
  for (let end = 1; end < parts.length; end += 1) {
    const folder = `/${parts.slice(0, end).join('/')}`;
    if (expansion.get(folder) === true) continue;
    next ??= new Map(expansion);
    next.set(folder, true);
  }
  return next ?? expansion;
}

export function flattenRows(nodes: DisplayNode[], expansion: Expansion): TreeRow[] {
  const rows: TreeRow[] = [];
  const walk = (list: DisplayNode[], depth: number) => {
    for (const node of list) {
      rows.push({ node, depth });
      if (node.kind === 'directory' && node.children && !node.excluded && isExpanded(expansion, node.path, depth)) walk(node.children, depth + 1);
    }
  };
  walk(nodes, 0);
  return rows;
}

/** The expansion with `path` toggled; collapsing forgets the folders below it (they start collapsed again). */
export function toggleExpansion(expansion: Expansion, path: string, depth: number, open?: boolean): Map<string, boolean> {
  const next = new Map(expansion);
  const opening = open ?? !isExpanded(expansion, path, depth);
  if (!opening) {
    for (const key of next.keys()) if (key.startsWith(`${path}/`)) next.delete(key);
  }
  next.set(path, opening);
  return next;
}

/** The rows from the anchor to the clicked row as shown; only the clicked row when either is not on screen. */
export function rangeSelection(rows: readonly TreeRow[], anchor: string | null, clicked: string): string[] {
  const to = rows.findIndex((row) => row.node.path === clicked);
  const from = anchor === null ? -1 : rows.findIndex((row) => row.node.path === anchor);
  if (from < 0 || to < 0) return [clicked];
  const [start, end] = from <= to ? [from, to] : [to, from];
  return rows.slice(start, end + 1).map((row) => row.node.path);
}
