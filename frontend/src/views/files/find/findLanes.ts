// Project find's two lanes as pure functions: file names matched in the
// store's tree, and the content hits of a workspace search answer.
import type { FindInFilesAnswer } from '../../../workspace/tools/findInFiles';
import type { FileTreeNode } from '../../../workspace/types';
import { isVisible } from '../tree/displayTree';

export const NAME_MATCHES_SHOWN = 80;
export const CONTENT_HITS_ASKED = 40;
export const FIND_DEBOUNCE_MS = 150;

function filterByName(nodes: FileTreeNode[], query: string): FileTreeNode[] {
  const out: FileTreeNode[] = [];
  for (const node of nodes) {
    const hit = node.name.toLowerCase().includes(query);
    if (node.kind === 'file') {
      if (hit) out.push(node);
    } else if (hit) {
      out.push(node);
    } else {
      const children = filterByName(node.children ?? [], query);
      if (children.length > 0) out.push({ ...node, children });
    }
  }
  return out;
}

function collectVisibleFiles(nodes: FileTreeNode[], into: FileTreeNode[]): void {
  const options = { showIgnored: false, showDatabase: false };
  for (const node of nodes) {
    if (!isVisible(node, options)) continue;
    if (node.kind === 'file') into.push(node);
    else collectVisibleFiles(node.children ?? [], into);
  }
}

export interface NameLane {
  shown: FileTreeNode[];
  total: number;
}

export function nameMatches(tree: FileTreeNode[], rawQuery: string): NameLane {
  const query = rawQuery.trim().toLowerCase();
  if (!query) return { shown: [], total: 0 };
  const files: FileTreeNode[] = [];
  collectVisibleFiles(filterByName(tree, query), files);
  return { shown: files.slice(0, NAME_MATCHES_SHOWN), total: files.length };
}

export interface ContentHit {
  id: string;
  path: string;
  name: string;
  start: number | null;
  end: number | null;
  preview: string;
}

function lineNumber(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? Math.floor(value) : null;
}

/**
 * The hits of a search answer's `blocks` (blocks without a path are skipped):
 * each a line, or lines, of a file that holds the text.
 */
export function contentHits(answer: Pick<FindInFilesAnswer, 'blocks'> | null): ContentHit[] {
  const blocks = answer && typeof answer === 'object' ? answer.blocks : null;
  if (!Array.isArray(blocks)) return [];
  const hits: ContentHit[] = [];
  blocks.forEach((raw, position) => {
    if (!raw || typeof raw !== 'object') return;
    const block = raw;
    const path = typeof block.path === 'string' ? block.path : '';
    if (!path) return;
    const start = lineNumber(block.start);
    const end = lineNumber(block.end);
    const id = (typeof block.id === 'string' && block.id) || [path, start ?? 0, end ?? 0, position].join(':');
    hits.push({
      id,
      path,
      name: path.split('/').filter(Boolean).pop() ?? path,
      start,
      end,
      preview: typeof block.preview === 'string' ? block.preview.trim() : '',
    });
  });
  return hits;
}

/** "L12", "L12–20", or nothing when the start is unknown. */
export function lineLabel(hit: Pick<ContentHit, 'start' | 'end'>): string {
  if (hit.start === null) return '';
  return hit.end !== null && hit.end !== hit.start ? `L${hit.start}–${hit.end}` : `L${hit.start}`;
}

/** The selection after a move with wrap-around over `count` rows. */
export function movedSelection(current: number, step: 1 | -1, count: number): number {
  if (count <= 0) return 0;
  return (current + step + count) % count;
}
