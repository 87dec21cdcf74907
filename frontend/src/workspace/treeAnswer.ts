import type { CommandAnswer } from '../core/bridge';
import type { FileTreeNode as CoreFileTreeNode } from '../core/pageRecords.generated';
import type { FileTreeNode, LargestFile } from './types';

export interface TreeAnswer {
  tree: FileTreeNode[];
  largestFiles: LargestFile[];
  rootFileCount: number | null;
}

/** A record with every key writable and every list a plain one, at any depth. */
type Held<T> = T extends readonly (infer I)[] ? Held<I>[] : T extends object ? { -readonly [K in keyof T]: Held<T[K]> } : T;

/**
 * The core's file tree answer as the workspace holds it: its nodes as they come, nothing copied or renamed.
 * The store takes them as its own (they are the page's from here on); a key of the page's node that the
 * core's record writes under another type fails to compile here.
 */
export function treeStateOf(answer: CommandAnswer<'vantor_build_file_tree'>): TreeAnswer {
  return {
    tree: answer.tree as Held<CoreFileTreeNode>[] satisfies FileTreeNode[],
    largestFiles: answer.largestFiles as Held<CommandAnswer<'vantor_build_file_tree'>['largestFiles']> satisfies LargestFile[],
    rootFileCount: answer.rootFileCount,
  };
}
