// Where the browser folder meets the in-page symbol index. The index itself
// lives with the symbols code; until it is merged in, these are the single
// call sites that hand it the copy and the saved files.
import type { IndexProgress, IndexStatus } from '../types';
import type { DirectoryHandle } from './handles';

export interface SymbolIndexReport {
  indexStatus: IndexStatus;
  indexProgress?: IndexProgress;
}

/** Points the index at a freshly opened copy; its reports reach `onReport`. */
export async function pointSymbolIndexAtCopy(copy: DirectoryHandle, onReport: (report: SymbolIndexReport) => void): Promise<void> {
  // TODO(symbols): attachBrowserSymbolIndex(onRecord) from symbols/browserIndex once merged.
  void copy;
  void onReport;
}

/** Re-reads one saved file into the index; a failure is only logged. */
export function reindexSavedFile(path: string, text: string): void {
  // TODO(symbols): symbolIndex.reindexSavedFile(path, text) from symbols/indexManager once merged.
  Promise.resolve()
    .then(() => {
      void path;
      void text;
    })
    .catch((error) => console.warn('[index] Re-index failed:', error));
}
