// Opening a folder of the user's machine in the browser: the user grants it,
// the page copies it into the browser's private storage (keeping the copy's
// brain folder and its uncommitted changes from earlier visits) and works on
// the copy from then on.
import { asCopyRoot } from '../../history/historyFile';
import { acrossPages } from '../../history/recordFiles';
import { defaultWorkspaceState } from '../defaults';
import { beginFolderOpen, type OpenContext } from '../openSequence';
import { buildCopyTree } from './copyTree';
import { copyRegistryFor } from './copyRegistry';
import { changedOnDiskAtReopen } from './diskConflicts';
import { workingCopyFor } from './folderCopy';
import { BRAIN_FOLDER, exclusionsFor, UNIVERSALLY_IGNORED_DIRECTORIES, type CopyExclusions } from './exclusions';
import {
  emptyDirectory,
  ensureDirectory,
  readBytes,
  readTextIfAny,
  walkDirectory,
  writeBytes,
  type DirectoryHandle,
  type FileHandle,
} from './handles';
import { KEPT_CHANGES_PATH, parseKeptChanges, putBackUncommitted, recordAfterReopen, takeUncommitted } from './keptChanges';
import { takeLocalSnapshot } from './localSnapshot';
import { BrowserFolderSession } from './session';
import { pointSymbolIndexAtCopy } from './symbolIndexLink';

export const NO_DIRECTORY_ACCESS = 'This browser does not support local directory access.';
export const SELECTION_CANCELLED = 'Workspace selection cancelled.';

const BRAIN_ROOT = `/${BRAIN_FOLDER}`;
const BRAIN_DEBUG = `${BRAIN_ROOT}/debug`;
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

const isAtOrUnder = (path: string, base: string) => path === base || path.startsWith(`${base}/`);

/** Every file of the copy's brain folder except its debug folder, path → bytes. */
async function keepBrain(copy: DirectoryHandle): Promise<Map<string, Uint8Array>> {
  const kept = new Map<string, Uint8Array>();
  const walk = walkDirectory(copy, BRAIN_ROOT, { keep: (entry) => !isAtOrUnder(entry.path, BRAIN_DEBUG) });
  for await (const entry of walk) {
    if (entry.kind === 'file') kept.set(entry.path, await readBytes(copy, entry.path));
  }
  return kept;
}

/** Copies what the exclusions keep; a left-out folder with a well-known name is made empty so the tree can show it. */
async function copyFolder(local: DirectoryHandle, copy: DirectoryHandle, exclusions: CopyExclusions): Promise<void> {
  const emptyFolders: string[] = [];
  const walk = walkDirectory(local, '/', {
    keep: (entry) => {
      if (!exclusions.isExcluded(entry.path, entry.kind)) return true;
      if (entry.kind === 'directory' && UNIVERSALLY_IGNORED_DIRECTORIES.has(entry.name)) emptyFolders.push(entry.path);
      return false;
    },
  });
  for await (const entry of walk) {
    if (entry.kind === 'directory') {
      await ensureDirectory(copy, entry.path);
    } else {
      const file = await (entry.handle as FileHandle).getFile();
      await writeBytes(copy, entry.path, new Uint8Array(await file.arrayBuffer()));
    }
  }
  for (const path of emptyFolders) await ensureDirectory(copy, path);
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

    // The copy is made again while no other page on it works on its records (its chats, their queues): what such a
    // page writes meanwhile would be lost under the brain folder put back, or what it removes brought back.
    const { kept, uncommitted } = await acrossPages(asCopyRoot(copy), async () => {
      const brain = await keepBrain(copy);
      const keptText = brain.get(KEPT_CHANGES_PATH);
      const kept = parseKeptChanges(keptText ? new TextDecoder().decode(keptText) : null);
      const uncommitted = await takeUncommitted(copy, kept);
      await emptyDirectory(copy);
      await copyFolder(local, copy, exclusions);
      for (const [path, bytes] of brain) await writeBytes(copy, path, bytes);
      for (const path of BRAIN_FOLDERS) await ensureDirectory(copy, path);
      // What was not committed last time stays, over whatever the disk holds now: a commit writes it.
      await putBackUncommitted(copy, uncommitted);
      return { kept, uncommitted };
    });

    const snapshot = await takeLocalSnapshot(local, exclusions);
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
