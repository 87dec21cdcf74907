// The one invisible listener of a desktop window's host turns: it hears the
// core's four host-turn events, keeps the terminal sessions in step, tells
// the core the window is ready (again whenever its folder changes) and wires
// the turn stores into the lanes.
import { useEffect, useRef } from 'react';

import { isDesktopShell, listenGlobal, listenWindow, type Unlisten } from '../../core/bridge';
import { readHostTurnKill } from '../../core/pageRecords.generated';
import { setGeneratingTest } from '../../feed/feedStore';
import { isChatGenerating } from '../../lanes/generatingChats';
import { setPendingGateSource } from '../../lanes/chatBusy';
import { useWorkspaceSelector } from '../../workspace/store';
import { terminalSessions } from '../../workspace/tools/terminalSessions';
import { workspaceTools } from '../../workspace/tools/workspaceTools';
import { listHumanGates } from '../gates/humanGates';
import { applyFeedRecord } from './feedRecords';
import { sendHostTurnReady } from './hostTurnCommands';
import { text } from './hostTurnContext';
import { noteKilledJob, releasePreOpenedOfTurn, settleChatRuns, settleJobRuns } from './hostTurnRuns';
import { handleNotify } from './notices';
import { handleHostTurnRequest } from './requests';

setGeneratingTest(isChatGenerating);
setPendingGateSource(() => listHumanGates().map((gate) => ({ kind: gate.kind, threadId: gate.threadId })));

/** The notify subscription of the page; a new listener removes the one a previous mount left. */
let pageNotify: Unlisten | null = null;

export function applyHostTurnKill(payload: unknown): void {
  const list = (value: readonly string[]) => value.map(text).filter(Boolean);
  const kill = readHostTurnKill(payload);
  if (!kill) return;
  if ('jobIds' in kill) {
    for (const jobId of list(kill.jobIds)) {
      noteKilledJob(jobId);
      settleJobRuns(jobId);
    }
    return;
  }
  const chats = kill;
  const turnId = chats.turnId ?? '';
  for (const chatId of new Set(list(chats.chatIds))) settleChatRuns(chatId, turnId);
  if (turnId) releasePreOpenedOfTurn(turnId);
}

export function HostTurnListener() {
  const root = useWorkspaceSelector((s) => (s.desktopWorkspace?.active ? text(s.desktopWorkspace.rootPath) : ''));
  const rootRef = useRef(root);
  rootRef.current = root;

  useEffect(() => {
    if (!isDesktopShell()) return undefined;
    let live = true;
    const stops: Unlisten[] = [];
    const keep = (stop: Unlisten) => {
      if (live) stops.push(stop);
      else stop();
    };
    pageNotify?.();
    pageNotify = null;
    void (async () => {
      keep(await listenWindow('vantor://host-turn-request', (event) => handleHostTurnRequest(event.payload)));
      keep(await listenWindow('vantor://host-turn-kill', (event) => applyHostTurnKill(event.payload)));
      await terminalSessions.startListening((name, handler) => listenGlobal(name, handler));
      workspaceTools
        .listTerminalSessions()
        .then((sessions) => terminalSessions.seed(sessions))
        .catch(() => {});
      keep(await listenWindow('vantor://host-turn-feed', (event) => applyFeedRecord(event.payload)));
      const notify = await listenWindow('vantor://host-turn-notify', (event) => void handleNotify(event.payload));
      if (!live) {
        notify();
        return;
      }
      pageNotify = notify;
      stops.push(() => {
        if (pageNotify === notify) pageNotify = null;
        notify();
      });
      // Told once, when every listener above hears: what the core replays on it is never missed.
      sendHostTurnReady(rootRef.current);
    })();
    return () => {
      live = false;
      for (const stop of stops.splice(0)) stop();
    };
  }, []);

  const first = useRef(true);
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    if (isDesktopShell()) sendHostTurnReady(root);
  }, [root]);

  return null;
}
