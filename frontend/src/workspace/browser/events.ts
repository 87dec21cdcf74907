// The window events through which browser-folder writes reach the store's
// workspace sync, the same events the desktop's own writes use.

export interface TreeChangedDetail {
  action: 'add' | 'change' | 'unlink' | 'unlinkDir' | 'addDir' | 'refresh';
  path: string;
  content?: string;
  originalContent?: string;
  source?: string;
  bytesWritten?: number;
  /** A folder made or removed in a browser folder's copy: a change of its own, which a commit makes on disk. */
  copyFolder?: boolean;
  /** A change another program made on disk that the copy took: the tree and tabs follow it, yet it is no change of the copy's. */
  fromDisk?: boolean;
  /** The folders the write of a new file made in the copy, nearest the file first. */
  createdFolders?: string[];
  /** A binary file's sizes in bytes before and after (null: no file), which its text cannot tell. */
  binarySizes?: { before: number | null; after: number | null };
}

export function announceTreeChange(detail: TreeChangedDetail): void {
  window.dispatchEvent(new CustomEvent('vantor:tree-changed', { detail }));
}

export function announceBeforeWrite(path: string, originalContent: string): void {
  window.dispatchEvent(new CustomEvent('vantor:before-write', { detail: { path, originalContent } }));
}
