// What a row of the file tree asks of the tree when the user works on it.
import type { DragEvent, MouseEvent } from 'react';

import type { DisplayNode } from './displayTree';

export interface TreeHandlers {
  rowClick(event: MouseEvent, node: DisplayNode, depth: number): void;
  toggle(node: DisplayNode, depth: number): void;
  contextMenu(event: MouseEvent, node: DisplayNode): void;
  addChip(path: string): void;
  viewDiff(path: string): void;
  toggleHidden(path: string): void;
  commitRename(path: string, name: string): Promise<void>;
  cancelRename(): void;
  dragStart(event: DragEvent, node: DisplayNode): void;
  dragOver(event: DragEvent): void;
  drop(event: DragEvent, node: DisplayNode | null): void;
  openMemories(node: DisplayNode, depth: number): void;
  addSkill(node: DisplayNode, depth: number): void;
  toggleDatabase(): void;
  deleteWhiteboard(node: DisplayNode): void;
}
