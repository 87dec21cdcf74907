// The window events through which browser-folder writes reach the store's
// workspace sync, the same events the desktop's own writes use.

export interface TreeChangedDetail {
  action: 'add' | 'change' | 'unlink' | 'unlinkDir' | 'addDir' | 'refresh';
  path: string;
  content?: string;
  originalContent?: string;
  source?: string;
  bytesWritten?: number;
}

export function announceTreeChange(detail: TreeChangedDetail): void {
  window.dispatchEvent(new CustomEvent('vantor:tree-changed', { detail }));
}

export function announceBeforeWrite(path: string, originalContent: string): void {
  window.dispatchEvent(new CustomEvent('vantor:before-write', { detail: { path, originalContent } }));
}
