// The element the header chrome's tool strips render into (the chat's and the
// workspace's, each a portal), made before the shell's first render so that
// the strips are part of its first commit: a host kept as state from a ref
// would render the whole shell again inside that commit, and that nested
// render makes React run the first commit's passive effects before the first
// frame. The element is placed in the shell's host from the host's ref, which
// React sets before the layout effects of the views that come after it (the
// strips' own among them), so they measure it in the page.
import { useCallback, useState } from 'react';

export const TOOL_HOST_CLASS = 'workspace-chrome-tools';

export interface ToolHost {
  /** Where the strips render; it takes no box of its own (the host lays out its strips). */
  element: HTMLElement;
  /** The ref of the shell's host element. */
  place(host: HTMLElement | null): void;
}

export function useToolHost(): ToolHost {
  const [element] = useState(() => {
    const made = document.createElement('div');
    made.className = TOOL_HOST_CLASS;
    return made;
  });
  const place = useCallback(
    (host: HTMLElement | null) => {
      if (host && element.parentNode !== host) host.appendChild(element);
    },
    [element],
  );
  return { element, place };
}
