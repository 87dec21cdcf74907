// The symbol index of a browser workspace: opening the folder starts an empty
// index whose every saved file becomes a file record for the workspace's
// index store.
import { browserFileRecord, type BrowserFileRecord } from './fileRecords';
import { symbolIndex, type IndexStatusListener } from './indexManager';

export type FileRecordListener = (path: string, record: BrowserFileRecord) => void | Promise<void>;

/** Resets the page's symbol index for a newly opened browser folder and sends each re-indexed file's record to `onRecord`. */
export function attachBrowserSymbolIndex(onRecord: FileRecordListener, onStatus: IndexStatusListener | null = null): void {
  symbolIndex.reset();
  symbolIndex.setStatusListener(onStatus);
  symbolIndex.setIndexedFileListener((file) => onRecord(file.filePath, browserFileRecord(file.filePath, file.code, file.declarations)));
}
