// Writes the open browser folder's change record into its working copy
// when the folder opens and whenever the record changes, one write at a time, the newest record last.
// An empty record leaves no file behind.
import { removePath, writeText } from './handles';
import { isEmptyRecord, KEPT_CHANGES_PATH, keptChangesOf, serializeKeptChanges, type ChangeRecordFields } from './keptChanges';
import type { BrowserFolderSession } from './session';

export interface ChangeRecordKeeper {
  /** Looks at the record again; writes it when it changed since the last look. */
  notice(): void;
  /** Takes `record`, read from the kept file another tab wrote, as written: it is not written back. */
  adopt(record: ChangeRecordFields): void;
  /** Settles when no write is due or running. */
  settled(): Promise<void>;
}

/** The same record: the store keeps a field's object until it changes. */
export const sameRecord = (a: ChangeRecordFields, b: ChangeRecordFields) =>
  a.changeMetaByPath === b.changeMetaByPath &&
  a.originalContentByPath === b.originalContentByPath &&
  a.changeHistory === b.changeHistory &&
  a.changedOnDiskPaths === b.changedOnDiskPaths;

/**
 * `record` reads the store's record; `isOpen` says whether the session is still the folder shown (once false, nothing
 * more is written); `written` runs after each write, to tell the other tabs on the copy.
 */
export function keepChangeRecord(
  session: BrowserFolderSession,
  record: () => ChangeRecordFields,
  isOpen: () => boolean,
  written: () => void = () => undefined,
): ChangeRecordKeeper {
  let last = record();
  let due = false;
  let writing: Promise<void> | null = null;

  async function writeDue(): Promise<void> {
    while (due) {
      due = false;
      if (!isOpen()) return;
      const current = last;
      try {
        if (isEmptyRecord(current)) await removePath(session.copyRoot, KEPT_CHANGES_PATH);
        else await writeText(session.copyRoot, KEPT_CHANGES_PATH, serializeKeptChanges(keptChangesOf(current, session.pulled, session.snapshot)));
        written();
      } catch (error) {
        console.warn('[browser-workspace] failed to keep the change record:', error);
      }
    }
  }

  const start = () => {
    if (!writing) writing = writeDue().finally(() => (writing = null));
  };
  // The record as this open made it (marks of paths the disk changed meanwhile included) is the copy's from now on.
  due = true;
  start();

  return {
    notice(): void {
      if (!isOpen()) return;
      const current = record();
      if (sameRecord(current, last)) return;
      last = current;
      due = true;
      start();
    },
    adopt(adopted: ChangeRecordFields): void {
      last = adopted;
    },
    async settled(): Promise<void> {
      while (writing) await writing;
    },
  };
}
