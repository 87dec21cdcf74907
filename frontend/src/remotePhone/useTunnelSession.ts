// The tunnel view's state and actions: one broker client for the page, the
// desktop's presence, the open thread and what the user does with it (open a
// project, send a message, answer a question or an approval).
import { useCallback, useEffect, useRef, useState } from 'react';

import { BrokerClient, type ConnectionState } from '../tunnel/brokerClient';
import { deviceListUrl } from '../tunnel/brokerAddress';
import { isObject, newClientId, tabScope, text, type JsonObject } from '../tunnel/brokerProtocol';
import { readDesktopList, readPresence, type DesktopPresence, type DesktopProject, type RecentFolder } from '../tunnel/desktopRecords';
import {
  emptyThread,
  endsTurn,
  failedAnswer,
  readTurnRequest,
  withLoadedFeed,
  withoutRequest,
  withSentMessage,
  withSentStatus,
  withDesktopTurnState,
  withTurnEvent,
  withTurnSettled,
  type PhoneRequest,
  type PhoneThread,
} from './phoneThread';

/** The project the thread belongs to, as the desktop's attach answered it. */
export interface OpenProject {
  chatId: string;
  name: string;
  folder: string;
  windowLabel: string;
  kind: string;
}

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
  stopTurn(): Promise<void>;
  answer(request: PhoneRequest, reply: JsonObject): Promise<void>;
}

/** The desktop's refusals about a chat's folder, in the words of the phone. */
function phoneWords(message: string): string {
  const notOpen = /^Canvas folder is not open in a window or bound to a chat: (.*)$/s.exec(message);
  if (notOpen) return `The folder ${notOpen[1]} is not open on the desktop any more: open it there, or pick the project again.`;
  const missing = /^Canvas folder is not a directory: (.*)$/s.exec(message);
  if (missing) return `The folder ${missing[1]} is not on the desktop any more.`;
  if (message === 'Canvas I/O requires an explicit folder path.') return 'The desktop needs the chat\'s folder for that: pick the project again.';
  return message;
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

/** Reloads of the stored feed after a turn ended, until it holds the reply. */
const SETTLE_RELOADS_MS = [0, 800, 2000];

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

  const updateThread = useCallback((change: (current: PhoneThread) => PhoneThread) => {
    setThread((current) => (current ? change(current) : current));
  }, []);

  const contextOf = (open: OpenProject) => ({ windowLabel: open.windowLabel, workspaceRootPath: open.folder, threadId: open.chatId });

  /**
   * Reads the chat's stored feed. With `fromDesktop` (the chat just opened, or the phone is back after
   * being away) the running turn is taken as the desktop says it stands, not as the phone last heard it.
   */
  const loadFeed = useCallback(
    async (open: OpenProject, fromDesktop = false): Promise<unknown[]> => {
      const answer = await client.command('workspace_brain_load_feed', { threadId: open.chatId }, { context: contextOf(open) });
      const extra = isObject(answer.extra) ? answer.extra : {};
      const items = Array.isArray(extra.items) ? extra.items : [];
      const running = typeof extra.turnRunning === 'boolean' ? extra.turnRunning : null;
      if (projectRef.current?.chatId === open.chatId) {
        updateThread((current) => {
          const loaded = withLoadedFeed(current, items);
          return fromDesktop && running !== null ? withDesktopTurnState(loaded, running) : loaded;
        });
      }
      return items;
    },
    [client, updateThread],
  );

  /** After a turn ended: reload until the stored feed ends with a reply, then drop the live copy. */
  const settleTurn = useCallback(
    async (open: OpenProject) => {
      for (const wait of SETTLE_RELOADS_MS) {
        if (wait) await new Promise((resolve) => setTimeout(resolve, wait));
        if (projectRef.current?.chatId !== open.chatId) return;
        const items = await loadFeed(open).catch(() => [] as unknown[]);
        const last = items.at(-1);
        if (isObject(last) && (last.type === 'assistant' || last.role === 'assistant')) break;
      }
      if (projectRef.current?.chatId === open.chatId) updateThread(withTurnSettled);
    },
    [loadFeed, updateThread],
  );

  useEffect(() => {
    let last = client.connectionState;
    const stopState = client.onState((state) => {
      // Events sent while the phone was away are gone: the open thread is read again.
      const open = projectRef.current;
      if (state === 'connected' && last !== 'connected' && last !== 'connecting' && open) void loadFeed(open, true).catch(() => undefined);
      last = state;
      setConnection(state);
    });
    const stopEvents = client.onEvent(({ event, payload }) => {
      if (event === 'presence') {
        const read = readPresence(payload);
        if (read) setPresence(read);
        return;
      }
      if (event !== 'host_turn' || !isObject(payload)) return;
      const open = projectRef.current;
      if (!open) return;
      setThread((current) => (current ? withTurnEvent(current, payload) : current));
      const action = text(payload.action);
      const body = isObject(payload.body) ? payload.body : {};
      if (action === 'host_turn_request') {
        const request = readTurnRequest(body);
        if (request?.kind === 'unreadable' && request.threadId === open.chatId) {
          void client
            .command('host_turn_reply', { requestId: request.requestId, payload: failedAnswer(request.error) }, { context: contextOf(open) })
            .catch(() => undefined);
        }
      }
      if (endsTurn(action, body, open.chatId)) void settleTurn(open);
    });
    client.start();
    return () => {
      stopState();
      stopEvents();
      client.stop();
    };
  }, [client, loadFeed, settleTurn]);

  // The registry holds the desktop's name and its last lists until the first presence arrives.
  useEffect(() => {
    let live = true;
    fetch(deviceListUrl(brokerOrigin), { cache: 'no-store' })
      .then((response) => (response.ok ? response.json() : null))
      .then((answer) => {
        if (!live || !isObject(answer)) return;
        const entries = Array.isArray(answer.tunnels) ? answer.tunnels : [];
        const entry = entries.find((candidate) => isObject(candidate) && text(candidate.tunnelId) === tunnelId);
        const desktop = readDesktopList({ tunnels: entry ? [entry] : [] })[0];
        if (desktop) setDesktopName(desktop.name);
        const listed = readPresence(entry);
        if (listed) setPresence((current) => current ?? listed);
      })
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [brokerOrigin, tunnelId]);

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
        setThread(emptyThread(open.chatId));
        await loadFeed(open, true);
      } catch (caught) {
        setError(failure(caught));
      } finally {
        setBusy(false);
      }
    },
    [client, loadFeed],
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

  const closeProject = useCallback(() => {
    projectRef.current = null;
    setProject(null);
    setThread(null);
    setError('');
  }, []);

  const send = useCallback(
    async (body: string) => {
      const open = projectRef.current;
      const message = body.trim();
      if (!open || !message) return;
      const localId = `sent-${Date.now()}-${Math.random().toString(36).slice(2, 8)}`;
      updateThread((current) => withSentMessage(current, localId, message));
      setError('');
      try {
        await client.command(
          'host_chat_turn_start',
          { threadId: open.chatId, text: message, mode: 'human', workspaceRoot: open.folder },
          { context: contextOf(open) },
        );
        updateThread((current) => withSentStatus(current, localId, ''));
      } catch (caught) {
        updateThread((current) => withSentStatus(current, localId, 'failed'));
        setError(failure(caught));
      }
    },
    [client, updateThread],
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

  return { connection, desktopName, presence, project, thread, busy, error, openProject, openRecent, closeProject, send, stopTurn, answer };
}
