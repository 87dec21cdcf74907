// The browser edition's chat runtime slot around the app shell: the shell is
// drawn at once, and the runtime (a chunk of its own, with the turn loop, the
// agent's tools and the thread history) is asked for once that first frame is
// painted and the document has loaded, so neither its download nor its start
// stands before the page's first paint or its load. A send or a stop asked for
// before the runtime is there waits for it and then goes to it; a runtime whose
// file cannot be had says so over the shell, and a later try that loads it
// takes the waiting send.
import { Suspense, useCallback, useEffect, useMemo, useState, type ReactNode } from 'react';

import { afterPaintAndLoad } from '../../core/afterPaintAndLoad';
import { lazyPart } from '../../core/lazyPart';
import { ChatTurnActionsContext, type ChatTurnActions } from '../chatRuntime';
import { deskChatAtFirstRender, followActiveThread } from './deskChatFollow';

const BrowserChatRuntime = lazyPart(() => import('./BrowserChatRuntime'));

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

/**
 * `besideRuntime`: the parts without a face that the start view does not need (they hear nothing
 * before a turn runs), asked for with the runtime.
 */
export function BrowserRuntimeSlot({ children, besideRuntime }: { children: ReactNode; besideRuntime?: ReactNode }) {
  // Before the shell renders (a view store, read by the views below): the follow itself starts with the commit.
  useMemo(deskChatAtFirstRender, []);
  const waiting = useMemo(waitingTurnActions, []);
  const [runtime, setRuntime] = useState<ChatTurnActions | null>(null);
  const [wanted, setWanted] = useState(false);
  useEffect(() => afterPaintAndLoad(() => setWanted(true)), []);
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
      {wanted && besideRuntime}
      {/* The runtime draws nothing; a file that cannot be had says so here, over the shell, until a later try loads it. */}
      <div className="browser-runtime-slot">
        {wanted && (
          <Suspense fallback={null}>
            <BrowserChatRuntime onRuntime={onRuntime} />
          </Suspense>
        )}
      </div>
    </ChatTurnActionsContext.Provider>
  );
}
