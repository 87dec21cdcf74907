// What a commit of the browser folder's copy to the user's folder is asked with, and the error when
// no folder is open.
export const OPEN_BEFORE_COMMIT = 'Open a workspace before committing.';

export interface CommitOptions {
  /** The paths changed on disk that the user agreed to write over (the commit refuses any other). */
  replacingChangedOnDisk?: readonly string[];
}
