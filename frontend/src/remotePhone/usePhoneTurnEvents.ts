// The tunnel view's listening: the desktop's turn events on the open chat
// (its stored feed read again once a turn ended, until it holds the reply),
// the connection's states (the open chat read again after the phone was
// away), the desktop's presence, and the name and lists the registry keeps.
import { useCallback, useEffect, useRef, type Dispatch, type MutableRefObject, type SetStateAction } from 'react';

import { readMirroredTurnEvent } from '../core/pageRecords.generated';
import type { BrokerClient, ConnectionState } from '../tunnel/brokerClient';
import { deviceListUrl } from '../tunnel/brokerAddress';
import { isObject, text } from '../tunnel/brokerProtocol';
import { readDesktopList, readPresence, type DesktopPresence } from '../tunnel/desktopRecords';
import { endsTurn, failedAnswer, holdsTurnOpening, readTurnRequest, withTurnEvent, withTurnSettled, type PhoneThread } from './phoneThread';
import { contextOf, type OpenProject } from './openProject';

/** Reloads of the stored feed after a turn ended, until it holds the reply. */
const SETTLE_RELOADS_MS = [0, 800, 2000];
/** Reads of the stored feed once a turn began, until it holds the turn's message. */
const OPENING_RELOADS_MS = [0, 800, 2000];

export function usePhoneTurnEvents(
  client: BrokerClient,
  projectRef: MutableRefObject<OpenProject | null>,
  loadFeed: (open: OpenProject, fromDesktop?: boolean, openingOf?: string) => Promise<unknown[]>,
  updateThread: (change: (current: PhoneThread) => PhoneThread) => void,
  set: {
    setConnection: (state: ConnectionState) => void;
    setPresence: Dispatch<SetStateAction<DesktopPresence | null>>;
    setThread: Dispatch<SetStateAction<PhoneThread | null>>;
  },
): void {
  const { setConnection, setPresence, setThread } = set;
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

  /**
   * A turn began in the open chat: its message is read from the stored feed (a turn begun at the
   * desktop, from the command line or by an agent sends the phone no message of its own), once per turn.
   */
  const openedTurns = useRef(new Set<string>());
  const showTurnOpening = useCallback(
    async (open: OpenProject, turnId: string) => {
      if (openedTurns.current.has(turnId)) return;
      openedTurns.current.add(turnId);
      for (const wait of OPENING_RELOADS_MS) {
        if (wait) await new Promise((resolve) => setTimeout(resolve, wait));
        if (projectRef.current?.chatId !== open.chatId) return;
        const items = await loadFeed(open, false, turnId).catch(() => [] as unknown[]);
        if (holdsTurnOpening(items, turnId)) return;
      }
    },
    [loadFeed],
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
        if (read) setPresence({ ...read, live: true });
        return;
      }
      const turnEvent = event === 'host_turn' ? readMirroredTurnEvent(payload) : null;
      if (!turnEvent) return;
      const open = projectRef.current;
      if (!open) return;
      setThread((current) => (current ? withTurnEvent(current, payload) : current));
      const action = text(turnEvent.action);
      const body = isObject(turnEvent.body) ? turnEvent.body : {};
      if (action === 'host_turn_request') {
        const request = readTurnRequest(body);
        if (request?.kind === 'unreadable' && request.threadId === open.chatId) {
          void client
            .command('host_turn_reply', { requestId: request.requestId, payload: failedAnswer(request.error) }, { context: contextOf(open) })
            .catch(() => undefined);
        }
      }
      if (action === 'host_turn_context' && text(body.threadId) === open.chatId && text(body.turnId)) {
        void showTurnOpening(open, text(body.turnId));
      }
      if (endsTurn(action, body, open.chatId)) void settleTurn(open);
    });
    client.start();
    return () => {
      stopState();
      stopEvents();
      client.stop();
    };
  }, [client, loadFeed, settleTurn, showTurnOpening]);
}

export function useRegisteredDesktop(
  brokerOrigin: string,
  tunnelId: string,
  setDesktopName: (name: string) => void,
  setPresence: Dispatch<SetStateAction<DesktopPresence | null>>,
): void {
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
}
