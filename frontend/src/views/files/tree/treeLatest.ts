// What the tree's stable handlers read of the tree as of its last render.
import type { AiFilePolicy } from '../../../workspace/types';
import type { DisplayNode } from './displayTree';
import type { Expansion, TreeRow } from './flatRows';
import type { NameDialogRequest } from './NameDialog';
import type { DeleteConfirmation } from './useTreeDelete';

export interface TreeLatest {
  rows: TreeRow[];
  selection: ReadonlySet<string>;
  anchor: string | null;
  renaming: string;
  expansion: Expansion;
  confirmDelete: DeleteConfirmation | null;
  nameDialog: NameDialogRequest | null;
  policy: AiFilePolicy;
  root: string;
}

export interface TreeMenuState {
  x: number;
  y: number;
  node: DisplayNode | null;
}
