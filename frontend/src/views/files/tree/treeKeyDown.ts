// The tree's own keys: Escape clears the selection, Ctrl+A selects every row
// but the brain folder, Delete asks to delete the selection beside its first
// row. Keys typed into a field, a rename or an open dialog are left alone.
import type { KeyboardEvent } from 'react';

import { reducePathList } from '../../../workspace/changes/pathNames';
import { BRAIN_ROOT } from './displayTree';
import type { TreeLatest } from './treeLatest';

export function treeKeyDown(
  event: KeyboardEvent,
  now: TreeLatest,
  scroller: HTMLDivElement | null,
  setSelection: (selection: ReadonlySet<string>) => void,
  askDelete: (paths: string[], at: { x: number; y: number }) => void,
): void {
  if (now.renaming || now.confirmDelete || now.nameDialog) return;
  const target = event.target as HTMLElement;
  if (target.closest('input, textarea, [contenteditable="true"]')) return;
  if (event.key === 'Escape' && now.selection.size > 0) {
    setSelection(new Set());
    return;
  }
  if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 'a') {
    event.preventDefault();
    setSelection(new Set(now.rows.map((row) => row.node.path).filter((path) => path !== BRAIN_ROOT)));
    return;
  }
  if ((event.key === 'Delete' || event.key === 'Backspace') && now.selection.size > 0) {
    event.preventDefault();
    const paths = Array.from(now.selection);
    const first = reducePathList(paths)[0];
    const row = first ? scroller?.querySelector(`[data-path="${CSS.escape(first)}"]`) : null;
    const box = row?.getBoundingClientRect();
    const treeBox = scroller?.getBoundingClientRect();
    const at = box ? { x: box.left + 20, y: box.bottom + 4 } : { x: (treeBox?.left ?? 0) + 24, y: (treeBox?.top ?? 0) + 48 };
    askDelete(paths, at);
  }
}
