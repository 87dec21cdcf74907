import type { FileTreeNode, LargestFile } from './types';

export interface TreeAnswer {
  tree: FileTreeNode[];
  largestFiles: LargestFile[];
  rootFileCount: number | null;
}

/**
 * The core's file tree answer: a bare array is the tree itself (no largest
 * files, no root count); an object gives `tree`, `largestFiles` and
 * `rootFileCount` (snake_case aliases accepted).
 */
export function normalizeTreeAnswer(answer: unknown): TreeAnswer {
  if (Array.isArray(answer)) return { tree: answer as FileTreeNode[], largestFiles: [], rootFileCount: null };
  if (!answer || typeof answer !== 'object') return { tree: [], largestFiles: [], rootFileCount: null };
  const raw = answer as Record<string, unknown>;
  const largest = raw.largestFiles ?? raw.largest_files;
  const count = raw.rootFileCount ?? raw.root_file_count;
  return {
    tree: Array.isArray(raw.tree) ? (raw.tree as FileTreeNode[]) : [],
    largestFiles: Array.isArray(largest) ? (largest as LargestFile[]) : [],
    rootFileCount: typeof count === 'number' && Number.isFinite(count) ? count : null,
  };
}
