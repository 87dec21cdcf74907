// The browser edition's chat runtime slot around the app shell: the shell is
// drawn at once, and the runtime (a chunk of its own, with the turn loop, the
// agent's tools and the thread history) is asked for once that first frame is
// painted, so neither its download nor its start stands before the page's
// first paint. A send or a stop asked for before the runtime is there waits
// for it and then goes to it; a runtime whose file cannot be had says so over
// the shell, and a later try that loads it takes the waiting send.
import { Suspense, useCallback, useEffect, useMemo, useState, type ReactNode } from 'react';

import { lazyPart } from '../../core/lazyPart';
import { ChatTurnActionsContext, type ChatTurnActions } from '../chatRuntime';
import { followActiveThread } from './deskChatFollow';

export const loadBrowserChatRuntime = () => import('./BrowserChatRuntime');

const BrowserChatRuntime = lazyPart(loadBrowserChatRuntime);

/** Actions that wait for the runtime `arrive` hands over, then are its own. */
export function waitingTurnActions(): { actions: ChatTurnActions; arrive(runtime: ChatTurnActions): void } {
  let arrive: (runtime: ChatTurnActions) => void = () => undefined;
  const arrived = new Promise<ChatTurnActions>((resolve) => {
    arrive = resolve;
  });
  return {
    actions: {
      sendMessage: (send) => arrived.then((runtime) => runtime.sendMessage(send)),
      stopGenerating: (chatId) => arrived.then((runtime) => runtime.stopGenerating(chatId)),
    },
    arrive,
  };
}

/** Calls `then` in a task after the next frame has been painted (at once where frames are not known). */
export function afterNextPaint(then: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  if (typeof requestAnimationFrame !== 'function') {
    timer = setTimeout(then, 0);
    return () => clearTimeout(timer ?? undefined);
  }
  // A frame's callbacks run before it is painted; a task they post runs after.
  const frame = requestAnimationFrame(() => {
    timer = setTimeout(then, 0);
  });
  return () => {
    cancelAnimationFrame(frame);
    if (timer) clearTimeout(timer);
  };
}

export function BrowserRuntimeSlot({ children }: { children: ReactNode }) {
  const waiting = useMemo(waitingTurnActions, []);
  const [runtime, setRuntime] = useState<ChatTurnActions | null>(null);
  const [painted, setPainted] = useState(false);
  useEffect(() => afterNextPaint(() => setPainted(true)), []);
  useEffect(() => followActiveThread(), []);
  const onRuntime = useCallback(
    (made: ChatTurnActions) => {
      waiting.arrive(made);
      setRuntime(() => made);
    },
    [waiting],
  );
  return (
    <ChatTurnActionsContext.Provider value={runtime ?? waiting.actions}>
      {children}
      {/* The runtime draws nothing; a file that cannot be had says so here, over the shell, until a later try loads it. */}
      <div className="browser-runtime-slot">
        {painted && (
          <Suspense fallback={null}>
            <BrowserChatRuntime onRuntime={onRuntime} />
          </Suspense>
        )}
      </div>
    </ChatTurnActionsContext.Provider>
  );
}
