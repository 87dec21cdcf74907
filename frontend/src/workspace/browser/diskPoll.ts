// Following changes the user makes to the folder on disk while it is open
// in the browser: a look every 1,500 ms that copies what changed into the
// working copy and announces each change to the store.
import { announceTreeChange } from './events';
import { ensureDirectory, readTextIfAny, removePath, writeBytes } from './handles';
import { fileAt } from './handles';
import { digestOf } from './keptChanges';
import { fileChanged, takeLocalSnapshot } from './localSnapshot';
import type { BrowserFolderSession } from './session';

export const DISK_POLL_MS = 1_500;

const depth = (path: string) => path.split('/').length;

/** One look at the disk: the copy takes every change since the last snapshot, which the new one replaces. */
export async function pullDiskChanges(session: BrowserFolderSession): Promise<void> {
  const { localRoot, copyRoot } = session;
  const previous = session.snapshot;
  const next = await takeLocalSnapshot(localRoot, session.exclusions);

  for (const [path, entry] of next) {
    if (entry.kind === 'directory' && !previous.has(path)) await ensureDirectory(copyRoot, path);
  }
  for (const [path, entry] of next) {
    if (!fileChanged(previous.get(path), entry)) continue;
    const file = await fileAt(localRoot, path);
    if (!file) continue;
    const bytes = new Uint8Array(await file.arrayBuffer());
    const before = await readTextIfAny(copyRoot, path);
    await writeBytes(copyRoot, path, bytes);
    session.pulled.set(path, { disk: entry, digest: digestOf(bytes) });
    announceTreeChange({
      action: previous.has(path) ? 'change' : 'add',
      path,
      content: new TextDecoder().decode(bytes),
      originalContent: before ?? '',
      source: 'human',
    });
  }
  // Deepest first, so a removed folder's files are announced before the folder goes.
  const gone = Array.from(previous.keys())
    .filter((path) => !next.has(path))
    .sort((a, b) => depth(b) - depth(a));
  for (const path of gone) {
    const before = previous.get(path)?.kind === 'file' ? await readTextIfAny(copyRoot, path) : null;
    await removePath(copyRoot, path, { recursive: true });
    session.pulled.set(path, { disk: null, digest: null });
    announceTreeChange({ action: 'unlink', path, originalContent: before ?? '', source: 'human' });
  }
  session.snapshot = next;
}

/**
 * Looks at the disk every `intervalMs` while `isOpen` holds; a look is
 * skipped while the previous one (or a commit) still runs. Answers the stop
 * function; the poll also stops by itself once `isOpen` says the folder closed.
 */
export function startDiskPoll(session: BrowserFolderSession, isOpen: () => 'open' | 'paused' | 'closed', intervalMs = DISK_POLL_MS): () => void {
  const timer = setInterval(() => {
    const state = isOpen();
    if (state === 'closed') {
      clearInterval(timer);
      return;
    }
    if (state === 'paused' || session.busy) return;
    session
      .exclusive(() => pullDiskChanges(session))
      .catch((error) => console.warn('[browser-workspace] failed to sync local folder changes:', error));
  }, intervalMs);
  return () => clearInterval(timer);
}
