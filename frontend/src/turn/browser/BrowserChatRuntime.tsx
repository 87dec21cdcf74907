// The browser edition's chat runtime beside the app shell (loaded on demand,
// only outside the desktop, once the shell is drawn): it hands the composer and
// the transcript the page's own turns through the shell's runtime slot.
import { useEffect, useMemo } from 'react';

import { getWindowView } from '../../lanes/windowView';
import { NO_WORKSPACE_NAME } from '../../workspace/paths';
import { useWorkspaceActions } from '../../workspace/WorkspaceProvider';
import { getWorkspaceSnapshot, subscribeWorkspace } from '../../workspace/store';
import { brokerOriginFor, tunnelIdOf } from '../../tunnel/brokerAddress';
import type { ChatTurnActions } from '../chatRuntime';
import { chatSettings, isChatYolo } from '../turnSettings';
import { createBrowserChatRuntime, type TurnHome } from './browserChatRuntime';
import { browserAgentWorkspace, listenForCredentialAnswers } from './browserWorkspace';
import { BackgroundSessions } from './backgroundSessions';
import { keepBrowserQueuedSends } from './browserQueuedSends';
import { tunnelAgentWorkspace, tunnelCredentialSender } from './tunnelWorkspace';
import { setLocalTunnelSender } from '../../workspace/browser/credentialRequests';
import { initWorkspaceTools } from '../../workspace/tools/workspaceTools';
import { createTunnelTools } from '../../workspace/tunnel/tunnelTools';

export const FOLDER_CHANGED_STOP = (folder: string) =>
  `Stopped: the folder was changed${folder ? ` to ${folder}` : ''}. This turn worked in the folder before; nothing of it is applied to the new one.`;

/**
 * The browser folder open now, as the home of a turn that starts now (on a desktop's tunnel, the folder
 * that keeps the tunnel's chats); null while none is.
 */
function browserHome(): TurnHome | null {
  const state = getWorkspaceSnapshot();
  if (state.linkStatus === 'connected' && state.tunnelHistoryHandle) {
    const kept = state.tunnelHistoryHandle;
    return { copy: kept, isOpen: () => getWorkspaceSnapshot().tunnelHistoryHandle === kept };
  }
  const copy = state.opfsRootHandle;
  if (!copy || state.linkStatus !== 'disconnected') return null;
  return { copy, isOpen: () => getWorkspaceSnapshot().opfsRootHandle === copy };
}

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
    // The turn's own stop line says why it stopped; the turn stays in its folder's history.
    for (const chatId of runtime.activeRunThreadIds()) void runtime.stopGenerating(chatId, FOLDER_CHANGED_STOP(folder));
  });
}

/** Makes the page's chat runtime, hands it to `onRuntime` and keeps what it follows; draws nothing. */
export default function BrowserChatRuntime({ onRuntime }: { onRuntime(runtime: ChatTurnActions): void }) {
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
        home: () => browserHome(),
      }),
    [actions, background],
  );
  useEffect(() => onRuntime(runtime), [onRuntime, runtime]);
  useEffect(
    () => listenForCredentialAnswers((chatId, message) => runtime.enqueueMessage({ chatId, text: message, images: [] }), () => getWindowView().deskChatId),
    [runtime],
  );
  // Queued messages are kept in the open folder: a reload, a crash and another tab find them.
  useEffect(() => keepBrowserQueuedSends({ copy: () => browserHome()?.copy ?? null, onCopyChange: subscribeWorkspace, send: (send) => runtime.sendMessage(send) }), [runtime]);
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
  return null;
}
