// What the user sends the desktop in the open chat: a message (once more after it failed), a stop of the
// running turn, and the answer to a question or an approval.
import { useCallback, type MutableRefObject } from 'react';

import type { BrokerClient } from '../tunnel/brokerClient';
import { readRemoteTurnStart } from '../core/pageRecords.generated';
import type { JsonObject } from '../tunnel/brokerProtocol';
import { failedAnswer, withoutRequest, withResentMessage, withSentMessage, withSentStatus, type PhoneRequest, type PhoneThread } from './phoneThread';
import { contextOf, type OpenProject } from './openProject';
import { phoneFailure as failure } from './phoneWords';

export interface PhoneSends {
  send(body: string): Promise<void>;
  /** Sends a message that was not sent again. */
  retry(id: string): Promise<void>;
  stopTurn(): Promise<void>;
  answer(request: PhoneRequest, reply: JsonObject): Promise<void>;
}

export function usePhoneSends(
  client: BrokerClient,
  projectRef: MutableRefObject<OpenProject | null>,
  threadRef: MutableRefObject<PhoneThread | null>,
  updateThread: (change: (current: PhoneThread) => PhoneThread) => void,
  setError: (error: string) => void,
): PhoneSends {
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
        const reply = readRemoteTurnStart(answer.extra);
        const queued = reply !== null && 'queued' in reply && reply.queued;
        updateThread((current) => withSentStatus(current, localId, queued ? 'queued' : ''));
      } catch (caught) {
        // Why it was not sent shows on the message itself, where the person looks for it.
        updateThread((current) => withSentStatus(current, localId, 'failed', failure(caught)));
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
      const context = contextOf(open);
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

  return { send, retry, stopTurn, answer };
}
