// A React root in a fresh container for each test: made before the test (after `before`), unmounted
// and removed after it (then `after`). Importing this file marks the environment as one that acts.
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach } from 'vitest';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export interface TestRoot {
  /** The current test's container, in the document body. */
  readonly container: HTMLDivElement;
  readonly root: Root;
}

export function testRoot(hooks: { before?: () => void; after?: () => void } = {}): TestRoot {
  let container: HTMLDivElement | null = null;
  let root: Root | null = null;
  beforeEach(() => {
    hooks.before?.();
    container = document.createElement('div');
    document.body.appendChild(container);
    root = createRoot(container);
  });
  afterEach(() => {
    act(() => root?.unmount());
    container?.remove();
    hooks.after?.();
  });
  return {
    get container() {
      return container!;
    },
    get root() {
      return root!;
    },
  };
}
