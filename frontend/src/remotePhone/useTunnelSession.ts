// The tunnel view's state and actions: one broker client for the page, the
// desktop's presence, the open thread and what the user does with it (open a
// project, send a message, answer a question or an approval).
import { useCallback, useEffect, useRef, useState } from 'react';

import { readRemoteChatFeed, readRemoteDeskFolder, type RemoteCommandRequests } from '../core/pageRecords.generated';
import { BrokerClient, type ConnectionState } from '../tunnel/brokerClient';
import { newClientId, tabScope, type JsonObject } from '../tunnel/brokerProtocol';
import type { DesktopPresence, DesktopProject, RecentFolder } from '../tunnel/desktopRecords';
import {
  emptyThread,
  withLoadedFeed,
  withTurnOpening,
  withDesktopTurnState,
  withWaitingRequests,
  readDesktopQueue,
  withDesktopQueue,
  type PhoneRequest,
  type PhoneThread,
} from './phoneThread';
import { contextOf, type OpenProject } from './openProject';
import { keepOpenChat, keptOpenChat, listedChat, pageWasReloaded } from './keptChat';
import { phoneFailure as failure } from './phoneWords';
import { usePhoneSends } from './usePhoneSends';
import { usePhoneTurnEvents, useRegisteredDesktop } from './usePhoneTurnEvents';

export type { OpenProject } from './openProject';

export interface TunnelSession {
  connection: ConnectionState;
  desktopName: string;
  presence: DesktopPresence | null;
  project: OpenProject | null;
  thread: PhoneThread | null;
  busy: boolean;
  error: string;
  openProject(project: DesktopProject): Promise<void>;
  openRecent(recent: RecentFolder): Promise<void>;
  closeProject(): void;
  send(body: string): Promise<void>;
  /** Sends a message that was not sent again. */
  retry(id: string): Promise<void>;
  stopTurn(): Promise<void>;
  answer(request: PhoneRequest, reply: JsonObject): Promise<void>;
}

function readAttach(extra: unknown, fallback: { chatId: string; folder: string; name: string; windowLabel: string }): OpenProject {
  const desk = readRemoteDeskFolder(extra);
  return {
    chatId: desk?.chatId || fallback.chatId,
    folder: desk?.folder || fallback.folder,
    name: desk?.name || fallback.name,
    windowLabel: desk?.windowLabel || fallback.windowLabel,
    kind: desk?.kind || 'desk',
  };
}

function sessionStore(): Storage | null {
  return typeof window === 'undefined' ? null : window.sessionStorage;
}

export function useTunnelSession(brokerOrigin: string, tunnelId: string): TunnelSession {
  const clientRef = useRef<BrokerClient | null>(null);
  if (clientRef.current === null) {
    clientRef.current = new BrokerClient({ brokerOrigin, identity: { tunnelId, clientId: newClientId(), tabScope: tabScope(sessionStore) } });
  }
  const client = clientRef.current;
  const [connection, setConnection] = useState<ConnectionState>(client.connectionState);
  const [presence, setPresence] = useState<DesktopPresence | null>(null);
  const [desktopName, setDesktopName] = useState('');
  const [project, setProject] = useState<OpenProject | null>(null);
  const [thread, setThread] = useState<PhoneThread | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const projectRef = useRef<OpenProject | null>(null);
  projectRef.current = project;
  const threadRef = useRef<PhoneThread | null>(null);
  threadRef.current = thread;

  const updateThread = useCallback((change: (current: PhoneThread) => PhoneThread) => {
    setThread((current) => (current ? change(current) : current));
  }, []);

  /**
   * Reads the chat's stored feed. With `fromDesktop` (the chat just opened, or the phone is back after
   * being away) the running turn is taken as the desktop says it stands, not as the phone last heard it.
   */
  const loadFeed = useCallback(
    async (open: OpenProject, fromDesktop = false, openingOf = ''): Promise<unknown[]> => {
      const heldWhenAsked = new Set((threadRef.current?.requests ?? []).map((request) => request.requestId));
      const answer = await client.command('workspace_brain_load_feed', { threadId: open.chatId }, { context: contextOf(open) });
      const feed = readRemoteChatFeed(answer.extra);
      const items = feed ? [...feed.items] : [];
      const running = feed ? feed.turnRunning : null;
      const waiting = feed ? [...feed.waitingRequests] : null;
      const queued = readDesktopQueue(feed?.queued ?? []);
      if (projectRef.current?.chatId === open.chatId) {
        updateThread((current) => {
          const read = openingOf ? withTurnOpening(current, items, openingOf) : withLoadedFeed(current, items);
          const loaded = withDesktopQueue(read, queued);
          if (!fromDesktop) return loaded;
          const withTurn = running !== null ? withDesktopTurnState(loaded, running) : loaded;
          return waiting ? withWaitingRequests(withTurn, waiting, heldWhenAsked) : withTurn;
        });
      }
      return items;
    },
    [client, updateThread],
  );

  // The desktop's turn events and the connection's states; its presence as it comes.
  usePhoneTurnEvents(client, projectRef, loadFeed, updateThread, { setConnection, setPresence, setThread });
  // The registry holds the desktop's name and its last lists until the first presence arrives.
  useRegisteredDesktop(brokerOrigin, tunnelId, setDesktopName, setPresence);

  const attach = useCallback(
    async (fields: RemoteCommandRequests['desk_attach'], fallback: { chatId: string; folder: string; name: string; windowLabel: string }) => {
      setBusy(true);
      setError('');
      try {
        const context = fallback.windowLabel ? { windowLabel: fallback.windowLabel } : {};
        const answer = await client.command('desk_attach', fields, { context });
        const open = readAttach(answer.extra, fallback);
        if (!open.chatId) throw new Error('The desktop did not name a chat for that folder.');
        projectRef.current = open;
        setProject(open);
        keepOpenChat(sessionStore(), tunnelId, open);
        setThread(emptyThread(open.chatId));
        await loadFeed(open, true);
      } catch (caught) {
        setError(failure(caught));
      } finally {
        setBusy(false);
      }
    },
    [client, loadFeed, tunnelId],
  );

  const openProject = useCallback(
    (chosen: DesktopProject) =>
      attach({ deskChatId: chosen.chatId, folder: chosen.path }, { chatId: chosen.chatId, folder: chosen.path, name: chosen.name, windowLabel: chosen.windowLabel }),
    [attach],
  );

  const openRecent = useCallback(
    (recent: RecentFolder) => attach({ folder: recent.path }, { chatId: '', folder: recent.path, name: recent.name, windowLabel: '' }),
    [attach],
  );

  // After a reload the tab opens the chat it had open again, once the desktop lists it.
  const reopened = useRef(!pageWasReloaded());
  useEffect(() => {
    if (reopened.current || projectRef.current || connection !== 'connected' || !presence) return;
    const kept = keptOpenChat(sessionStore(), tunnelId);
    const chat = listedChat(kept, presence.projects);
    // A kept chat the desktop does not list (yet: the registry's list may be older) waits for its next presence.
    if (kept && !chat) return;
    reopened.current = true;
    if (chat) void openProject(chat);
  }, [connection, presence, tunnelId, openProject]);

  const closeProject = useCallback(() => {
    reopened.current = true;
    keepOpenChat(sessionStore(), tunnelId, null);
    projectRef.current = null;
    setProject(null);
    setThread(null);
    setError('');
  }, [tunnelId]);

  const { send, retry, stopTurn, answer } = usePhoneSends(client, projectRef, threadRef, updateThread, setError);

  return { connection, desktopName, presence, project, thread, busy, error, openProject, openRecent, closeProject, send, retry, stopTurn, answer };
}
