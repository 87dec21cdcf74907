// The whiteboard's opening: the window event `vantor:explain-with-whiteboard` and the payload it carries,
// heard by the shell while the panel itself loads on its first explanation.
import { useEffect, useState } from 'react';

export const WHITEBOARD_EVENT = 'vantor:explain-with-whiteboard';
export const DEFAULT_PANEL_WIDTH = 448;

export interface WhiteboardPayload {
  [key: string]: unknown;
  openedAt: number;
}

/** The payload of the last `vantor:explain-with-whiteboard` event, with the time it opened. */
export function useWhiteboardPayload(): [WhiteboardPayload | null, () => void] {
  const [payload, setPayload] = useState<WhiteboardPayload | null>(null);
  useEffect(() => {
    const onOpen = (event: Event) => {
      const detail = (event as CustomEvent).detail;
      if (detail && typeof detail === 'object') setPayload({ ...(detail as Record<string, unknown>), openedAt: Date.now() });
    };
    window.addEventListener(WHITEBOARD_EVENT, onOpen);
    return () => window.removeEventListener(WHITEBOARD_EVENT, onOpen);
  }, []);
  return [payload, () => setPayload(null)];
}
