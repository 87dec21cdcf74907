// Writing the working copy's changes back to the user's folder: only the
// paths of the change record, then the brain folder kept out of git.
import type { WorkspaceState } from '../types';
import { snapshotAsCopied } from './copiedSnapshot';
import { BRAIN_FOLDER } from './exclusions';
import { directoryAt, ensureDirectory, fileAt, readTextIfAny, removePath, writeBytes, writeText } from './handles';
import type { BrowserFolderSession } from './session';

const GITIGNORE = '/.gitignore';

/** The path a commit writes in the folder alone, never in the copy: the brain folder's line in the .gitignore. */
export const writtenByCommitAlone = (path: string) => path === GITIGNORE;

/** Makes sure the user's .gitignore has a line naming the brain folder. */
async function keepBrainOutOfGit(session: BrowserFolderSession): Promise<void> {
  const text = await readTextIfAny(session.localRoot, GITIGNORE);
  if (text === null) {
    await writeText(session.localRoot, GITIGNORE, `${BRAIN_FOLDER}\n`);
    return;
  }
  if (text.split(/\r?\n/).some((line) => line.trim() === BRAIN_FOLDER)) return;
  const joint = text === '' || text.endsWith('\n') ? '' : '\n';
  await writeText(session.localRoot, GITIGNORE, `${text}${joint}${BRAIN_FOLDER}\n`);
}

/** Copies the changed paths to disk and takes a new local snapshot. */
export async function commitChangesToDisk(session: BrowserFolderSession, changeMetaByPath: WorkspaceState['changeMetaByPath']): Promise<void> {
  await session.exclusive(async () => {
    const entries = Object.entries(changeMetaByPath);
    // Removals first: a folder removed and a file of it written again ends with the file, as the copy has it.
    await Promise.all(entries.filter(([, meta]) => meta.status === 'deleted').map(([path]) => removePath(session.localRoot, path, { recursive: true })));
    await Promise.all(
      entries
        .filter(([, meta]) => meta.status !== 'deleted')
        .map(async ([path]) => {
          const file = await fileAt(session.copyRoot, path);
          if (file) await writeBytes(session.localRoot, path, new Uint8Array(await file.arrayBuffer()));
          else if (await directoryAt(session.copyRoot, path)) await ensureDirectory(session.localRoot, path);
          // A path the copy no longer holds has nothing to write.
        }),
    );
    await keepBrainOutOfGit(session);
    // The disk now holds the copy's versions: no path is as the poll last copied it in. What else the disk changed
    // meanwhile, the copy has not taken yet: the next look does.
    session.pulled.clear();
    session.snapshot = await snapshotAsCopied(session.localRoot, session.copyRoot, session.exclusions, session.snapshot, writtenByCommitAlone);
  });
}
