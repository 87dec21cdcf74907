// A group of actions whose code is a file of its own, fetched on the group's first call rather than
// with the page's first script: what a person does only after the start (undoing a change, moving,
// deleting or uploading files). Once the file is in, calls go to it directly, as a static import's
// would; a call made before waits for it. A download that fails is tried once more after a short
// wait, and a call after a failure tries again.
import { retriedOnce } from '../../core/lazyPart';

export interface LoadedOnFirstCall<T> {
  /** The group once its file is in, else null. */
  readonly now: () => T | null;
  /** The group, loading its file first if it is not in yet. */
  readonly get: () => Promise<T>;
}

export function loadedOnFirstCall<T>(load: () => Promise<T>): LoadedOnFirstCall<T> {
  let loaded: T | null = null;
  let pending: Promise<T> | null = null;
  const fetchOnce = retriedOnce(load);
  return {
    now: () => loaded,
    get: () => {
      if (loaded) return Promise.resolve(loaded);
      pending ??= fetchOnce().then(
        (group) => {
          loaded = group;
          return group;
        },
        (error: unknown) => {
          pending = null;
          throw error;
        },
      );
      return pending;
    },
  };
}

/** `pick(group)` called with `args`: at once when the group is in, else once its file is. */
export function callOnFirstLoad<T, A extends unknown[], R>(group: LoadedOnFirstCall<T>, pick: (group: T) => (...args: A) => Promise<R>) {
  return (...args: A): Promise<R> => {
    const ready = group.now();
    return ready ? pick(ready)(...args) : group.get().then((loadedGroup) => pick(loadedGroup)(...args));
  };
}
