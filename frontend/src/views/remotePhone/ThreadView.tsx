// The chosen chat's thread on the phone: its messages, the running turn's
// reply and tool rows, the questions and approvals it waits on, and the
// message box. The agent's replies are drawn as markdown, the user's
// messages as typed.
import { Suspense, useEffect, useRef, useState, type FormEvent } from 'react';
import { lazyPart } from '../../core/lazyPart';

import type { JsonObject } from '../../tunnel/brokerProtocol';
import { folderNameOf } from '../../tunnel/desktopRecords';
import { liveReplyText, shownMessages, type PhoneMessage, type PhoneRequest, type PhoneThread } from '../../remotePhone/phoneThread';
import type { ChatPlace } from '../../remotePhone/chatPlace';
import { chatPlaceLine } from '../../remotePhone/chatPlace';
import { RequestCard } from './RequestCard';
import type { OpenProject } from '../../remotePhone/useTunnelSession';

const loadPhoneMarkdown = () => import('./PhoneMarkdown');
const PhoneMarkdown = lazyPart(loadPhoneMarkdown, (props) => <span className="rcp-message-text">{props.text}</span>);
// Asked for as soon as the thread view is: a reply that first shows while the server that serves the
// page is away (a broker restart) is then drawn all the same.
void loadPhoneMarkdown().catch(() => undefined);

function MessageText({ role, text }: { role: string; text: string }) {
  const typed = <span className="rcp-message-text">{text}</span>;
  if (role !== 'assistant') return typed;
  return (
    <Suspense fallback={typed}>
      <PhoneMarkdown text={text} />
    </Suspense>
  );
}

// Where "Working…" stands among the messages: after the turn's own, before those queued behind it.
const WORKING: PhoneMessage = { id: 'working', role: 'assistant', text: '', status: 'working' };

interface ThreadViewProps {
  project: OpenProject;
  /** Where the chat stands on the desktop now. */
  place: ChatPlace;
  thread: PhoneThread;
  onSend(body: string): Promise<void>;
  onRetry(id: string): Promise<void>;
  onStop(): Promise<void>;
  onAnswer(request: PhoneRequest, reply: JsonObject): Promise<void>;
}

export function ThreadView({ project, place, thread, onSend, onRetry, onStop, onAnswer }: ThreadViewProps) {
  const [draft, setDraft] = useState('');
  const end = useRef<HTMLDivElement | null>(null);
  const messages = shownMessages(thread);
  const working = thread.live !== null;
  const liveText = liveReplyText(thread.live);

  // The end of the page lies below the composer, so the newest message or card comes into view
  // above it rather than under it.
  useEffect(() => {
    end.current?.scrollIntoView?.({ block: 'end' });
  }, [messages.length, liveText, thread.requests.length]);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const body = draft.trim();
    if (!body) return;
    setDraft('');
    void onSend(body);
  };

  return (
    <div className="rcp-thread" data-testid="phone-thread" data-thread={thread.threadId}>
      <div className="rcp-path" data-testid="phone-chat-folder" data-place={place}>
        {chatPlaceLine(place, folderNameOf(project.folder))}
      </div>
      <ol className="rcp-messages" data-testid="phone-messages">
        {messages.length === 0 && <li className="rcp-muted rcp-empty">No messages yet. Ask the agent something.</li>}
        {[...messages.filter((message) => message.status !== 'queued'), ...(working && !liveText.trim() ? [WORKING] : []), ...messages.filter((message) => message.status === 'queued')].map((message) =>
          message === WORKING ? (
            <li key="working" className="rcp-message rcp-message-assistant rcp-working" data-testid="phone-working">
              Working…
            </li>
          ) : (
          <li key={message.id} className={`rcp-message rcp-message-${message.role}`} data-testid="phone-message" data-role={message.role} data-status={message.status}>
            {message.role === 'tool' ? <span className="rcp-tool">{message.text}</span> : <MessageText role={message.role} text={message.text} />}
            {message.status === 'queued' && (
              <span className="rcp-message-note" data-testid="phone-queued-note">
                Queued · sends when this turn ends
              </span>
            )}
            {message.status === 'failed' && (
              <span className="rcp-message-note" data-testid="phone-not-sent">
                {message.failure ? `Not sent: ${message.failure}` : 'Not sent'} ·{' '}
                <button type="button" className="rcp-link" data-testid="phone-retry" onClick={() => void onRetry(message.id)}>
                  Retry
                </button>
              </span>
            )}
          </li>
        ))}
      </ol>
      {thread.requests.map((request) =>
        request.kind === 'unreadable' ? null : <RequestCard key={request.requestId} request={request} onAnswer={onAnswer} />,
      )}
      {working && (
        <p className="rcp-muted rcp-interrupt-note" data-testid="phone-interrupt-note">
          A message sent now waits until this turn ends.
        </p>
      )}
      <form className="rcp-composer" onSubmit={submit}>
        <textarea
          className="rcp-input"
          data-testid="phone-composer"
          rows={2}
          placeholder="Message the agent on your desktop"
          value={draft}
          onChange={(event) => setDraft(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter' && !event.shiftKey) submit(event);
          }}
        />
        {working && (
          <button type="button" className="rcp-ghost" data-testid="phone-stop" onClick={() => void onStop()}>
            Stop
          </button>
        )}
        <button type="submit" className="rcp-send" data-testid="phone-send" disabled={!draft.trim()} title={working ? 'Queue until this turn ends' : undefined}>
          {working ? 'Queue' : 'Send'}
        </button>
      </form>
      <div ref={end} className="rcp-end" />
    </div>
  );
}
