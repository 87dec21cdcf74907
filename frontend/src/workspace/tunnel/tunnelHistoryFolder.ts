// Where the page keeps the chats it runs on a desktop's folder through the
// tunnel: a folder of the browser's private storage of its own for each
// tunnel and desktop folder (never the desktop's folder, never a browser
// folder's copy), so that a reload, or coming back to the tunnel later, finds
// the chats again, as a browser folder's copy keeps its own.
import { workingCopyName } from '../browser/copyName';
import type { DirectoryHandle } from '../browser/handles';

const HISTORY_ROOT = 'tunnel-chats';

/** The folder's name for this tunnel and desktop folder: readable, and distinct for each pair. */
export function tunnelHistoryName(tunnelId: string, folder: string): string {
  const base = folder.replace(/[\\/]+$/, '').split(/[\\/]/).pop() ?? '';
  return workingCopyName(`${base} ${tunnelId.trim()} ${folder.trim()}`).replace(/^vantor-/, '');
}

/** The history folder of the tunnel's desktop folder, made when missing; null where the browser has no private storage. */
export async function tunnelHistoryFolder(tunnelId: string, folder: string): Promise<DirectoryHandle | null> {
  const storage = typeof navigator === 'undefined' ? undefined : navigator.storage;
  if (!storage || typeof storage.getDirectory !== 'function' || !tunnelId.trim() || !folder.trim()) return null;
  try {
    const root = (await storage.getDirectory()) as unknown as DirectoryHandle;
    const all = await root.getDirectoryHandle(HISTORY_ROOT, { create: true });
    return await all.getDirectoryHandle(tunnelHistoryName(tunnelId, folder), { create: true });
  } catch (error) {
    console.warn('[tunnel] the folder that keeps the tunnel\'s chats could not be made:', error);
    return null;
  }
}
