// Opening a folder of the user's machine in the browser: the user grants it,
// the page copies it into the browser's private storage (keeping the copy's
// brain folder and its uncommitted changes from earlier visits; a copy made
// before is brought up to date file by file) and works on the copy from then
// on.
import { asCopyRoot } from '../../history/historyFile';
import { acrossPages } from '../../history/recordFiles';
import { defaultWorkspaceState } from '../defaults';
import { beginFolderOpen, type OpenContext } from '../openSequence';
import { buildCopyTree } from './copyTree';
import { copyRegistryFor } from './copyRegistry';
import { changedOnDiskAtReopen } from './diskConflicts';
import { workingCopyFor } from './folderCopy';
import { BRAIN_FOLDER, exclusionsFor } from './exclusions';
import { refreshCopy } from './copyRefresh';
import { ensureDirectory, readTextIfAny, type DirectoryHandle } from './handles';
import { KEPT_CHANGES_PATH, parseKeptChanges, recordAfterReopen, takeUncommitted } from './keptChanges';
import { BrowserFolderSession } from './session';
import { pointSymbolIndexAtCopy } from './symbolIndexLink';

export const NO_DIRECTORY_ACCESS = 'This browser does not support local directory access.';
export const SELECTION_CANCELLED = 'Workspace selection cancelled.';

const BRAIN_ROOT = `/${BRAIN_FOLDER}`;
const BRAIN_FOLDERS = [BRAIN_ROOT, `${BRAIN_ROOT}/skills`, `${BRAIN_ROOT}/memories`];

interface FolderPickerWindow {
  showDirectoryPicker?: (options: { mode: 'readwrite' }) => Promise<unknown>;
}

async function pickFolder(): Promise<DirectoryHandle> {
  const picker = typeof window === 'undefined' ? undefined : (window as FolderPickerWindow).showDirectoryPicker;
  if (typeof picker !== 'function') throw new Error(NO_DIRECTORY_ACCESS);
  try {
    return (await picker.call(window, { mode: 'readwrite' })) as DirectoryHandle;
  } catch (error) {
    if ((error as { name?: string } | null)?.name === 'AbortError') throw new Error(SELECTION_CANCELLED);
    throw error;
  }
}

async function privateStorageRoot(): Promise<DirectoryHandle> {
  const storage = typeof navigator === 'undefined' ? undefined : navigator.storage;
  if (!storage || typeof storage.getDirectory !== 'function') throw new Error(NO_DIRECTORY_ACCESS);
  return (await storage.getDirectory()) as unknown as DirectoryHandle;
}

/**
 * Asks for a folder, refreshes its working copy and makes it the open
 * workspace. Fails with the picker's texts; the store's `isCloning` is false
 * again however it ends.
 */
export async function openBrowserFolder(ctx: OpenContext): Promise<BrowserFolderSession> {
  const openBefore = ctx.getState().localRootHandle;
  const noted = beginFolderOpen(ctx, null);
  try {
    const local = await pickFolder();
    const storage = await privateStorageRoot();
    const copy = await workingCopyFor(storage, local, copyRegistryFor(storage));
    const exclusions = await exclusionsFor(await readTextIfAny(local, '/.gitignore'));

    // The copy is brought up to date while no other page on it works on its records (its chats, their queues), and
    // only where it differs from the folder: a page working in the copy meanwhile keeps what it reads and writes.
    // The folder as the refresh listed it is the session's first snapshot: a file that reaches the folder after that
    // listing is a change at the poll's first look, and the copy takes it then.
    const { kept, uncommitted, snapshot } = await acrossPages(asCopyRoot(copy), async () => {
      const keptText = await readTextIfAny(copy, KEPT_CHANGES_PATH);
      const kept = parseKeptChanges(keptText);
      // What was not committed last time stays, over whatever the disk holds now: a commit writes it.
      const uncommitted = await takeUncommitted(copy, kept);
      const { seen } = await refreshCopy(local, copy, exclusions, uncommitted);
      for (const path of BRAIN_FOLDERS) await ensureDirectory(copy, path);
      return { kept, uncommitted, snapshot: seen };
    });

    const changedOnDisk = await changedOnDiskAtReopen(kept, uncommitted, snapshot, local);
    const { record, pulled } = recordAfterReopen(kept, uncommitted, snapshot, changedOnDisk);
    const session = new BrowserFolderSession(local, copy, exclusions, snapshot);
    for (const [path, mark] of pulled) session.pulled.set(path, mark);
    let shown = false;
    await pointSymbolIndexAtCopy(
      (path, record) => session.fileRecords.set(path, record),
      ({ status, progress }) => {
        // Reports before the copy is shown are carried over when it is; after, only while it stays open.
        if (shown && ctx.getState().opfsRootHandle !== copy) return;
        ctx.setState({ indexSource: 'browser', indexStatus: status, indexProgress: progress });
      },
    );

    const current = ctx.getState();
    ctx.replaceState({
      ...defaultWorkspaceState(current.aiFilePolicy, current.theme),
      browserSessionCredentials: current.browserSessionCredentials,
      isCloning: true,
      indexSource: current.indexSource,
      indexStatus: current.indexStatus,
      indexProgress: current.indexProgress,
      localRootHandle: local,
      opfsRootHandle: copy,
      projectName: local.name,
      linkStatus: 'disconnected',
      syncStatus: 'ready',
      ...record,
    });
    shown = true;
    ctx.setState({ fileTree: await buildCopyTree(copy, exclusions, record.changeMetaByPath) });
    return session;
  } catch (error) {
    // A folder that was open before stays open as it was; otherwise nothing is open.
    if (openBefore && ctx.getState().localRootHandle === openBefore) ctx.setState(noted);
    else ctx.setState({ syncStatus: 'idle' });
    if (!(error instanceof Error && error.message === SELECTION_CANCELLED)) console.warn('[workspace] Failed to open workspace:', error);
    throw error;
  } finally {
    ctx.setState({ isCloning: false });
  }
}
