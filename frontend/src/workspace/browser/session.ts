// An open browser folder as the page holds it while it is open: both
// folders, the exclusions read from the user's .gitignore, the last local
// snapshot, the symbol index's records of its files, the paths the disk
// poll copied in last, and one turn at a time for the work that reads the
// snapshot.
import type { BrowserFileRecord } from '../../symbols/fileRecords';
import type { CopyExclusions } from './exclusions';
import type { PulledFromDisk } from './keptChanges';
import type { DirectoryHandle } from './handles';
import type { LocalSnapshot } from './localSnapshot';

export class BrowserFolderSession {
  /** The symbol index's record of each file saved since the folder opened, by workspace path. */
  readonly fileRecords = new Map<string, BrowserFileRecord>();
  /** What the disk held when the poll copied a path into the copy, by workspace path. */
  readonly pulled = new Map<string, PulledFromDisk>();
  private queue: Promise<void> = Promise.resolve();
  private holders = 0;

  constructor(
    readonly localRoot: DirectoryHandle,
    readonly copyRoot: DirectoryHandle,
    readonly exclusions: CopyExclusions,
    public snapshot: LocalSnapshot,
  ) {}

  /** True while a disk round or a commit runs. */
  get busy(): boolean {
    return this.holders > 0;
  }

  /** Runs `work` after every earlier exclusive work has ended. */
  exclusive<T>(work: () => Promise<T>): Promise<T> {
    this.holders += 1;
    const run = this.queue.then(work);
    const settled = run.then(
      () => undefined,
      () => undefined,
    );
    this.queue = settled.then(() => {
      this.holders -= 1;
    });
    return run;
  }
}
