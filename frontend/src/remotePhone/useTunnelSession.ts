// The tunnel view's state and actions: one broker client for the page, the
// desktop's presence, the open thread and what the user does with it (open a
// project, send a message, answer a question or an approval).
import { useCallback, useEffect, useRef, useState } from 'react';

import { BrokerClient, type ConnectionState } from '../tunnel/brokerClient';
import { isObject, newClientId, tabScope, text, type JsonObject } from '../tunnel/brokerProtocol';
import type { DesktopPresence, DesktopProject, RecentFolder } from '../tunnel/desktopRecords';
import {
  emptyThread,
  failedAnswer,
  withLoadedFeed,
  withoutRequest,
  withSentMessage,
  withSentStatus,
  withResentMessage,
  withDesktopTurnState,
  withWaitingRequests,
  readDesktopQueue,
  withDesktopQueue,
  type PhoneRequest,
  type PhoneThread,
} from './phoneThread';
import { contextOf, type OpenProject } from './openProject';
import { keepOpenChat, keptOpenChat, listedChat, pageWasReloaded } from './keptChat';
import { phoneWords } from './phoneWords';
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

const failure = (error: unknown) => phoneWords((error instanceof Error ? error.message : String(error)) || 'Remote Control could not reach the desktop.');

function readAttach(extra: unknown, fallback: { chatId: string; folder: string; name: string; windowLabel: string }): OpenProject {
  const desk = isObject(extra) ? extra : {};
  return {
    chatId: text(desk.chatId) || text(desk.deskChatId) || fallback.chatId,
    folder: text(desk.folder) || text(desk.path) || fallback.folder,
    name: text(desk.name) || fallback.name,
    windowLabel: text(desk.windowLabel) || fallback.windowLabel,
    kind: text(desk.kind) || 'desk',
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
    async (open: OpenProject, fromDesktop = false): Promise<unknown[]> => {
      const heldWhenAsked = new Set((threadRef.current?.requests ?? []).map((request) => request.requestId));
      const answer = await client.command('workspace_brain_load_feed', { threadId: open.chatId }, { context: contextOf(open) });
      const extra = isObject(answer.extra) ? answer.extra : {};
      const items = Array.isArray(extra.items) ? extra.items : [];
      const running = typeof extra.turnRunning === 'boolean' ? extra.turnRunning : null;
      const waiting = Array.isArray(extra.waitingRequests) ? extra.waitingRequests : null;
      const queued = readDesktopQueue(extra.queued);
      if (projectRef.current?.chatId === open.chatId) {
        updateThread((current) => {
          const loaded = withDesktopQueue(withLoadedFeed(current, items), queued);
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
    async (fields: JsonObject, fallback: { chatId: string; folder: string; name: string; windowLabel: string }) => {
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

  const deliver = useCallback(
    async (localId: string, message: string) => {
      const open = projectRef.current;
      if (!open) return;
      setError('');
      try {
        const answer = await client.command(
          'host_chat_turn_start',
          { threadId: open.chatId, text: message, mode: 'human', workspaceRoot: open.folder },
          { context: contextOf(open) },
        );
        // A message sent while the chat's turn runs waits in the desktop's queue until that turn ends.
        const queued = isObject(answer.extra) && answer.extra.queued === true;
        updateThread((current) => withSentStatus(current, localId, queued ? 'queued' : ''));
      } catch (caught) {
        updateThread((current) => withSentStatus(current, localId, 'failed'));
        setError(failure(caught));
      }
    },
    [client, updateThread],
  );

  const send = useCallback(
    async (body: string) => {
      const message = body.trim();
      if (!projectRef.current || !message) return;
      const localId = `sent-${Date.now()}-${Math.random().toString(36).slice(2, 8)}`;
      updateThread((current) => withSentMessage(current, localId, message));
      await deliver(localId, message);
    },
    [deliver, updateThread],
  );

  const retry = useCallback(
    async (id: string) => {
      const message = threadRef.current?.sent.find((held) => held.id === id && held.status === 'failed');
      if (!message) return;
      updateThread((current) => withResentMessage(current, id));
      await deliver(id, message.text);
    },
    [deliver, updateThread],
  );

  const stopTurn = useCallback(async () => {
    const open = projectRef.current;
    if (!open) return;
    try {
      await client.command('host_chat_turn_stop', { threadId: open.chatId }, { context: contextOf(open) });
    } catch (caught) {
      setError(failure(caught));
    }
  }, [client]);

  const answer = useCallback(
    async (request: PhoneRequest, reply: JsonObject) => {
      const open = projectRef.current;
      if (!open) return;
      updateThread((current) => withoutRequest(current, request.requestId));
      const context = { ...contextOf(open), turnId: request.turnId };
      try {
        await client.command('host_turn_reply', { requestId: request.requestId, payload: reply }, { context });
      } catch (caught) {
        setError(failure(caught));
        await client
          .command('host_turn_reply', { requestId: request.requestId, payload: failedAnswer(failure(caught)) }, { context })
          .catch(() => undefined);
      }
    },
    [client, updateThread],
  );

  return { connection, desktopName, presence, project, thread, busy, error, openProject, openRecent, closeProject, send, retry, stopTurn, answer };
}
