// The browser edition's chat runtime around the app shell (loaded on demand,
// only outside the desktop): it hands the composer and the transcript the
// page's own turns, and keeps the desk chat on the thread store's active
// thread, which the desktop's core would otherwise name.
import { useEffect, useMemo, type ReactNode } from 'react';

import { currentFeedThreadId, hasThreadFeed, replaceCurrentThreadFeed, setCurrentThread } from '../../feed/feedStore';
import { isChatGenerating } from '../../lanes/generatingChats';
import { applyWindowView, getWindowView } from '../../lanes/windowView';
import { getThreadState, subscribeThreads } from '../../threads/threadStore';
import { NO_WORKSPACE_NAME } from '../../workspace/paths';
import { useWorkspaceActions } from '../../workspace/WorkspaceProvider';
import { getWorkspaceSnapshot, subscribeWorkspace } from '../../workspace/store';
import { brokerOriginFor, tunnelIdOf } from '../../tunnel/brokerAddress';
import { ChatTurnActionsContext } from '../chatRuntime';
import { chatSettings, isChatYolo } from '../turnSettings';
import { createBrowserChatRuntime } from './browserChatRuntime';
import { browserAgentWorkspace, listenForCredentialAnswers } from './browserWorkspace';
import { BackgroundSessions } from './backgroundSessions';
import { tunnelAgentWorkspace, tunnelCredentialSender } from './tunnelWorkspace';
import { setLocalTunnelSender } from '../../workspace/browser/credentialRequests';
import { initWorkspaceTools } from '../../workspace/tools/workspaceTools';
import { createTunnelTools } from '../../workspace/tunnel/tunnelTools';
import { feedItemsOfTurns } from './turnRecords';

/** The desk chat follows the store's active thread; a stored thread shown for the first time gets its feed from its turns. */
function followActiveThread(): () => void {
  const sync = () => {
    const state = getThreadState();
    const active = state.activeThreadId;
    const view = getWindowView();
    if (!active) return;
    const turns = state.activeThread?.id === active ? (state.activeThread.turns ?? []) : [];
    if (turns.length > 0 && !hasThreadFeed(active) && !isChatGenerating(active)) replaceCurrentThreadFeed(active, feedItemsOfTurns(turns));
    else if (currentFeedThreadId() !== active && hasThreadFeed(active)) setCurrentThread(active);
    if (view.deskChatId !== active) applyWindowView({ ...view, deskChatId: active });
  };
  sync();
  return subscribeThreads(sync);
}

export const FOLDER_CHANGED_STOP = (folder: string) =>
  `Stopped: the folder was changed${folder ? ` to ${folder}` : ''}. This turn worked in the folder before; nothing of it is applied to the new one.`;

/**
 * A turn belongs to the folder it started in: "Change" to another folder stops every running turn,
 * saying so in its chat (a waiting approval goes with it), before anything reaches the new folder.
 */
function stopTurnsOnFolderChange(runtime: ReturnType<typeof createBrowserChatRuntime>): () => void {
  let root = getWorkspaceSnapshot().opfsRootHandle;
  return subscribeWorkspace(() => {
    const state = getWorkspaceSnapshot();
    if (state.opfsRootHandle === root) return;
    const before = root;
    root = state.opfsRootHandle;
    if (!before) return;
    const folder = state.projectName === NO_WORKSPACE_NAME ? '' : state.projectName;
    for (const chatId of runtime.activeRunThreadIds()) {
      void runtime.stopGenerating(chatId).then(() => runtime.appendSystemEvent(chatId, FOLDER_CHANGED_STOP(folder)));
    }
  });
}

export default function BrowserChatRuntime({ children }: { children: ReactNode }) {
  const actions = useWorkspaceActions();
  const background = useMemo(() => new BackgroundSessions(), []);
  useEffect(() => () => background.stopAll(), [background]);
  const runtime = useMemo(
    () =>
      createBrowserChatRuntime({
        settings: chatSettings,
        // The tunnel's folder while a tunnel is connected, else the open browser folder.
        workspace: (chatId) =>
          tunnelAgentWorkspace({ tunnelCommand: actions.tunnelCommand, getState: getWorkspaceSnapshot, background }, chatId) ?? browserAgentWorkspace(actions, chatId),
        projectName: () => {
          const name = getWorkspaceSnapshot().projectName;
          return name === NO_WORKSPACE_NAME ? '' : name;
        },
        isYolo: isChatYolo,
      }),
    [actions, background],
  );
  useEffect(
    () => listenForCredentialAnswers((chatId, message) => runtime.enqueueMessage({ chatId, text: message, images: [] }), () => getWindowView().deskChatId),
    [runtime],
  );
  useEffect(() => followActiveThread(), []);
  useEffect(() => stopTurnsOnFolderChange(runtime), [runtime]);
  // A page opened with a `tunnel` parameter works in that desktop's folder through its Remote Control tunnel.
  useEffect(() => {
    const tunnelId = tunnelIdOf(window.location.href);
    const brokerOrigin = brokerOriginFor(window.location.href);
    if (tunnelId && brokerOrigin) void actions.requestLocalTunnelConnection(tunnelId, { brokerOrigin, source: 'url' });
    return () => actions.leaveLocalTunnel();
  }, [actions]);
  useEffect(() => {
    initWorkspaceTools(getWorkspaceSnapshot, createTunnelTools(actions.tunnelCommand));
    setLocalTunnelSender(tunnelCredentialSender(actions));
    return () => setLocalTunnelSender(null);
  }, [actions]);
  return <ChatTurnActionsContext.Provider value={runtime}>{children}</ChatTurnActionsContext.Provider>;
}
