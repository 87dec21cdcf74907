// The one invisible Roduzazed responder of a desktop window: it binds the
// coding threads of the jobs this window runs, answers the core's requests
// about them, and turns the job events into rows and cards of their feeds.
// Mounted beside the host-turn listener; once its subscriptions are in place
// it tells the core the window is ready.
import { useEffect } from 'react';

import { currentWindowLabel, isDesktopShell, listenGlobal, listenWindow, type EventHandler, type Unlisten } from '../../core/bridge';
import { text } from '../../feed/feedItem';
import { setPrepStepWriter, setRoduzazedNotifyHandler } from '../../turn/hostTurn/notices';
import { getWorkspaceSnapshot } from '../../workspace/store';
import { roduzazedJobStore } from '../jobStore';
import { markRoduzazedCodingReady } from '../roduzazedCommands';
import { listenRoduzazedEvent, RODUZAZED_LOCK_EVENT, RODUZAZED_SEATED_EVENT } from '../windowEvents';
import { handleCodingRequest } from './codingRequests';
import { bindFromLock, bindFromSeated } from './jobBindings';
import { onJobKill, onRoduzazedFeed, onRoduzazedFinished, onRoduzazedNotify, onRoduzazedPaused, writePrepNotice } from './jobEvents';
import { ensurePausedCards } from './pausedCards';
import { onDesignerFinished, onDesignerStarted, onLiteFinished, onLiteInterject } from './liteDesignerCards';

type Subscribe = (event: string, handler: EventHandler) => Promise<Unlisten>;

const CODING = '[roduzazed-coding]';
const LITE = '[roduzazed-lite]';
const DESIGNER = '[designer]';

const SUBSCRIPTIONS: readonly [Subscribe, string, string, (payload: unknown, label: string) => unknown][] = [
  [listenWindow, 'vantor://host-turn-request', CODING, (payload, label) => handleCodingRequest(payload, label)],
  [listenWindow, 'vantor://host-turn-kill', CODING, (payload) => onJobKill(payload)],
  [listenWindow, 'vantor://roduzazed-feed', CODING, (payload, label) => onRoduzazedFeed(payload, label)],
  [listenGlobal, 'vantor://roduzazed-finished', CODING, (payload, label) => onRoduzazedFinished(payload, label)],
  [listenGlobal, 'vantor://roduzazed-paused', CODING, (payload, label) => onRoduzazedPaused(payload, label)],
  [listenGlobal, 'vantor://roduzazed-lite-finished', LITE, (payload) => onLiteFinished(payload)],
  [listenGlobal, 'vantor://roduzazed-lite-interject', LITE, (payload) => onLiteInterject(payload)],
  [listenGlobal, 'vantor://designer-started', DESIGNER, (payload) => onDesignerStarted(payload)],
  [listenGlobal, 'vantor://designer-finished', DESIGNER, (payload) => onDesignerFinished(payload)],
];

/** A handler's failure stays with the event that caused it, logged under the handler's prefix. */
function guarded(run: () => unknown, prefix = CODING): void {
  try {
    run();
  } catch (error) {
    console.warn(`${prefix} event handling failed:`, error);
  }
}

export function RoduzazedCodingResponder() {
  useEffect(() => {
    const stopLock = listenRoduzazedEvent(RODUZAZED_LOCK_EVENT, (detail) => guarded(() => bindFromLock(detail)));
    const stopSeated = listenRoduzazedEvent(RODUZAZED_SEATED_EVENT, (detail) => guarded(() => bindFromSeated(detail)));
    if (!isDesktopShell()) {
      return () => {
        stopLock();
        stopSeated();
      };
    }
    const label = currentWindowLabel();
    const stopJobs = roduzazedJobStore.subscribe(() => guarded(() => ensurePausedCards(roduzazedJobStore.get().jobs)));
    setPrepStepWriter((body) => guarded(() => writePrepNotice(body)));
    setRoduzazedNotifyHandler((action, body, payloadLabel) => {
      if (payloadLabel && payloadLabel !== label) return;
      guarded(() => onRoduzazedNotify(action, body));
    });
    let live = true;
    const stops: Unlisten[] = [];
    void (async () => {
      for (const [subscribe, name, prefix, handle] of SUBSCRIPTIONS) {
        const stop = await subscribe(name, (event) => guarded(() => handle(event.payload, label), prefix)).catch((error) => {
          console.warn(`[roduzazed-coding] could not hear ${name}:`, error);
          return null;
        });
        if (!stop) continue;
        if (live) stops.push(stop);
        else stop();
      }
      if (!live) return;
      const state = getWorkspaceSnapshot();
      void markRoduzazedCodingReady(state.desktopWorkspace?.active ? text(state.desktopWorkspace.rootPath) : '');
    })();
    return () => {
      live = false;
      stopJobs();
      stopLock();
      stopSeated();
      setPrepStepWriter(null);
      setRoduzazedNotifyHandler(null);
      for (const stop of stops.splice(0)) stop();
    };
  }, []);
  return null;
}
