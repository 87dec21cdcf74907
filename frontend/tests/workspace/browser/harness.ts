// A browser edition page in a test: the user's folder and the private
// storage are in-memory folders handed out by the browser's own entry points.
import { afterEach, beforeEach, vi } from 'vitest';

import { symbolIndex } from '../../../src/symbols/indexManager';
import { defaultWorkspaceState } from '../../../src/workspace/defaults';
import { TAKEN_FROM_FOLDER_PATH } from '../../../src/workspace/browser/copyRefresh';
import { folderTexts, MemoryDirectory, memoryFolder } from '../../support/memoryDirectory';
import { originChannel } from '../../support/originChannel';
import { workspaceActionsOn } from '../../support/workspaceActionsOn';

export interface TreeEvent {
  action: string;
  path: string;
  content?: string;
  originalContent?: string;
  source?: string;
  bytesWritten?: number;
}

const cleanups: (() => void)[] = [];

// jsdom's blobs predate Blob.arrayBuffer, which every browser with folder access has.
if (typeof Blob.prototype.arrayBuffer !== 'function') {
  Object.defineProperty(Blob.prototype, 'arrayBuffer', {
    configurable: true,
    value(this: Blob): Promise<ArrayBuffer> {
      return new Promise((resolve, reject) => {
        const reader = new FileReader();
        reader.onload = () => resolve(reader.result as ArrayBuffer);
        reader.onerror = () => reject(reader.error);
        reader.readAsArrayBuffer(this);
      });
    },
  });
}

// The parser worker is the symbol index's own business; here only the calls are seen.
beforeEach(() => {
  vi.spyOn(symbolIndex, 'reindexSavedFile').mockResolvedValue(undefined);
});

afterEach(() => {
  while (cleanups.length > 0) cleanups.pop()?.();
  vi.restoreAllMocks();
});

/** Makes the browser offer `folders` one after the other when asked for a folder, and `storage` as its private storage. */
export function installBrowser(storage: MemoryDirectory, folders: (MemoryDirectory | Error)[]) {
  const picker = vi.fn(async () => {
    const next = folders.shift();
    if (!next) throw new DOMException('The user aborted a request.', 'AbortError');
    if (next instanceof Error) throw next;
    return next;
  });
  Object.assign(window, { showDirectoryPicker: picker });
  Object.defineProperty(navigator, 'storage', { configurable: true, value: { getDirectory: async () => storage } });
  // Each installed browser is an origin of its own: its pages hear only each other on a broadcast channel.
  const Channel = globalThis.BroadcastChannel;
  Object.assign(globalThis, { BroadcastChannel: originChannel(Channel) });
  cleanups.push(() => {
    delete (window as { showDirectoryPicker?: unknown }).showDirectoryPicker;
    delete (navigator as { storage?: unknown }).storage;
    Object.assign(globalThis, { BroadcastChannel: Channel });
  });
  return picker;
}

/** The workspace actions on a state of their own. */
export function browserPage() {
  return workspaceActionsOn(defaultWorkspaceState());
}

/** The window's "vantor:tree-changed" details from now on. */
export function treeEvents(): TreeEvent[] {
  const seen: TreeEvent[] = [];
  const listener = (event: Event) => seen.push((event as CustomEvent).detail as TreeEvent);
  window.addEventListener('vantor:tree-changed', listener);
  cleanups.push(() => window.removeEventListener('vantor:tree-changed', listener));
  return seen;
}

/** A page with `files` opened as a browser folder named `name`. */
export async function openedBrowserFolder(files: Record<string, string>, name = 'harbor') {
  const local = await memoryFolder(name, files);
  const storage = new MemoryDirectory('');
  installBrowser(storage, [local]);
  const page = browserPage();
  await page.actions.openBrowserFolder();
  const copy = page.state().opfsRootHandle as MemoryDirectory;
  return { ...page, local, storage, copy };
}

/**
 * Runs `then` once, the next time a walk has read the folder's own entries to the end: what `then` changes on disk
 * arrives just after that listing, before anything else reads the folder.
 */
export function onceListed(dir: MemoryDirectory, then: () => void | Promise<void>): void {
  const entries = dir.entries.bind(dir);
  let done = false;
  dir.entries = async function* listed() {
    yield* entries();
    if (done) return;
    done = true;
    await then();
  };
}

/** Puts a file with `text` on the disk at the slash-separated `path`, as the user's editor would. */
export async function putOnDisk(root: MemoryDirectory, path: string, text: string): Promise<void> {
  const parts = path.split('/').filter(Boolean);
  let dir = root;
  for (const part of parts.slice(0, -1)) dir = await dir.getDirectoryHandle(part, { create: true });
  (await dir.getFileHandle(parts[parts.length - 1], { create: true })).bytes = new TextEncoder().encode(text);
}

/** Every file of a working copy as path → text, without the copy's record of what it took from the folder. */
export async function projectTexts(copy: MemoryDirectory): Promise<Record<string, string>> {
  const texts = await folderTexts(copy);
  delete texts[TAKEN_FROM_FOLDER_PATH.slice(1)];
  return texts;
}

export { memoryFolder, MemoryDirectory };
