// Where the browser folder meets the page's symbol index: opening a folder
// starts the index afresh with the browser workspace's record keeping, and
// every saved file is parsed again.
import type { BrowserFileRecord } from '../../symbols/fileRecords';
import { symbolIndex, type IndexStatusReport } from '../../symbols/indexManager';

/**
 * Points the index at a freshly opened copy: each re-indexed file's record
 * reaches `onRecord`, each status report `onStatus`. The record builders are
 * only needed by the browser edition, so they are fetched here.
 */
export async function pointSymbolIndexAtCopy(
  onRecord: (path: string, record: BrowserFileRecord) => void,
  onStatus: (report: IndexStatusReport) => void,
): Promise<void> {
  const { attachBrowserSymbolIndex } = await import('../../symbols/browserIndex');
  attachBrowserSymbolIndex(onRecord, onStatus);
}

/** Parses one saved file again; a failure is only logged. */
export function reindexSavedFile(path: string, text: string): void {
  symbolIndex.reindexSavedFile(path, text).catch((error) => console.warn('[index] Re-index failed:', error));
}
