// The one thread the phone shows: the messages loaded from the desktop's
// feed, the reply of a running turn as the desktop streams it (the text of
// each round apart, between its tool rows, as the desktop shows it), and the
// questions and approvals the turn waits on. Pure updates; the tunnel view
// keeps the state.
import { isReasoningItem, isSystemItem, isToolItem, isUserItem, metaOf, type FeedItem } from '../feed/feedItem';
import { familyLabel } from '../feed/toolNames';
import { readHostTurnKill, readMirroredTurnEvent, type HostTurnRequestEvent, type RemoteChatFeed } from '../core/pageRecords.generated';
import type { KeysOf } from '../core/pageRecords';
import type { HostTurnHead } from '../turn/hostTurn/hostTurnContext';
import { normalizeQuestions, type GateQuestion } from '../turn/gates/humanGates';
import { readEditApproval, readLaneDelta } from '../turn/hostTurn/turnAsks';
import { editFailureReason, isDeclinedEdit, isNotRunEdit, NOT_RUN_EDIT, refusedEditReason, REJECTED_BY_YOU, WAITING_FOR_APPROVAL } from '../turn/tools/editCardLabel';
import { terminalReport, terminalRunFailed } from '../turn/tools/terminalReport';
import { commandOf, isTerminalRun } from '../turn/tools/toolFaces';
import { isFileEditEvent } from '../turn/tools/toolEvents';
import { isObject, text, type JsonObject } from '../tunnel/brokerProtocol';

export interface PhoneMessage {
  id: string;
  role: 'user' | 'assistant' | 'tool' | 'notice';
  text: string;
  status: string;
  /** A message sent from the phone: the stored message it was sent after ('' for none), where it stays while not sent. */
  after?: string;
  /** A tool row: the files (or the command) it names, as its text shows them ('' for none). */
  named?: string;
  /** A message sent from the phone that was not sent: why, in the phone's words. */
  failure?: string;
}

export type PhoneRequest =
  | { kind: 'approval'; requestId: string; threadId: string; turnId: string; toolId: string; toolName: string; paths: string[] }
  | { kind: 'question'; requestId: string; threadId: string; turnId: string; questions: GateQuestion[] }
  /** A request the phone cannot show; it is answered as failed at once. */
  | { kind: 'unreadable'; requestId: string; threadId: string; turnId: string; error: string };

/** One round of a running turn: the model's text, then the tool rows it called for. */
export interface LiveRound {
  text: string;
  tools: PhoneMessage[];
}

export interface LiveTurn {
  turnId: string;
  /** The turn's rounds in order; the last one is the round that runs now. */
  rounds: LiveRound[];
  /**
   * The phone came in during the turn (a reconnect, or a chat opened while it ran): what it streamed
   * before is not known, so pieces of text are left out until a whole text or the turn's end.
   */
  joinedLate: boolean;
}

/** What the stored feed shows under a turn the user stopped, as the desktop says it. */
export const STOPPED_BY_YOU = 'Stopped by you.';

export interface PhoneThread {
  threadId: string;
  messages: PhoneMessage[];
  /** Messages sent from the phone that the loaded feed does not hold yet. */
  sent: PhoneMessage[];
  live: LiveTurn | null;
  requests: PhoneRequest[];
  /** The messages the desktop holds queued behind the chat's running turn, as its last feed load said. */
  desktopQueued: string[];
}

export const emptyThread = (threadId: string): PhoneThread => ({ threadId, messages: [], sent: [], live: null, requests: [], desktopQueued: [] });

/** The texts of the desktop's queue for the chat, as a feed load answers it. */
export function readDesktopQueue(queued: RemoteChatFeed['queued']): string[] {
  return queued.map((entry) => entry.content.trim()).filter(Boolean);
}

/** The thread with the desktop's queue for it. */
export const withDesktopQueue = (thread: PhoneThread, queued: string[]): PhoneThread => ({ ...thread, desktopQueued: queued });

/** A tool row's text: what it does (or what became of it), then the files it names, then why it failed. */
const rowText = (label: string, named: string, cause = '') => `${named ? `${label}: ${named}` : label}${cause ? ` · ${cause}` : ''}`;

/** What became of the call, in the words the desktop's card uses: rejected, refused with its reason, never run, or its own label. */
function toolLabel(item: FeedItem): string {
  const failed = text(item.status) === 'error';
  if (failed && isDeclinedEdit([item])) return REJECTED_BY_YOU;
  const refused = failed ? refusedEditReason([item]) : '';
  if (refused) return `Refused · ${refused}`;
  if (failed && isFileEditEvent(item) && isNotRunEdit([item])) return NOT_RUN_EDIT;
  return text(item.label) || familyLabel(item.name) || text(item.name) || 'Tool';
}

/** Why a call that failed failed, as the desktop's card tells it: a command's exit code, an edit's first reason. */
function failureCause(item: FeedItem, label: string): string {
  if (isTerminalRun(item)) {
    const code = terminalRunFailed(item) ? terminalReport(item).exitCode : null;
    return code !== null && code !== 0 ? `exit ${code}` : '';
  }
  if (text(item.status) !== 'error' || label === REJECTED_BY_YOU || label === NOT_RUN_EDIT || label.startsWith('Refused · ')) return '';
  if (!isFileEditEvent(item)) return '';
  return editFailureReason([item]).split('\n')[0] ?? '';
}

function toolRow(item: FeedItem): { text: string; named: string } {
  const label = toolLabel(item);
  const args = isObject(item.args) ? item.args : {};
  const paths = [text(args.path), ...(Array.isArray(args.paths) ? args.paths.map(text) : [])].filter(Boolean);
  const edits = Array.isArray(args.edits) ? args.edits.map((edit) => (isObject(edit) ? text(edit.path) : '')).filter(Boolean) : [];
  // A command names what it ran, as the desktop's card does.
  const command = isTerminalRun(item) && paths.length === 0 ? commandOf(item) : '';
  const named = command || [...new Set([...paths, ...edits])].join(', ');
  return { text: rowText(label, named, failureCause(item, label)), named };
}

/** One stored feed item as the phone shows it; null for what the phone leaves out (reasoning, empty rows). */
export function messageOfFeedItem(item: unknown): PhoneMessage | null {
  if (!isObject(item)) return null;
  const feed = item as FeedItem;
  const id = text(feed.id);
  if (!id || isReasoningItem(feed)) return null;
  const content = typeof feed.content === 'string' ? feed.content.trim() : '';
  if (isToolItem(feed)) return { id, role: 'tool', ...toolRow(feed), status: text(feed.status) };
  if (!content) return null;
  if (isUserItem(feed)) return { id, role: 'user', text: content, status: '' };
  if (isSystemItem(feed)) return { id, role: 'notice', text: content, status: '' };
  return { id, role: 'assistant', text: content, status: '' };
}

/**
 * The stored items as the phone shows them: each item, and under the reply of a turn that was stopped
 * (after its last item, as the desktop's block ends with it) one note of how it stopped: the reason the
 * stored reply carries ("Cut off when the app quit.", "Stopped when the app quit."), else that the user
 * stopped it.
 */
function messagesOfFeed(items: unknown[]): PhoneMessage[] {
  const out: PhoneMessage[] = [];
  let stop: PhoneMessage | null = null;
  const endReply = () => {
    if (stop) out.push(stop);
    stop = null;
  };
  for (const item of items) {
    const user = isObject(item) && isUserItem(item as FeedItem);
    if (user) endReply();
    const message = messageOfFeedItem(item);
    if (message) out.push(message);
    if (!user && isObject(item) && metaOf(item as FeedItem).stopped === true && !stop) {
      const reason = text(metaOf(item as FeedItem).error).trim();
      stop = { id: `${text(item.id) || 'turn'}-stopped`, role: 'notice', text: reason || STOPPED_BY_YOU, status: 'stopped' };
    }
  }
  endReply();
  return out;
}

/** The thread after a feed load: the stored messages replace the shown ones; sent messages the store now holds are dropped. */
export function withLoadedFeed(thread: PhoneThread, items: unknown): PhoneThread {
  const messages = messagesOfFeed(Array.isArray(items) ? items : []);
  const stored = new Set(messages.filter((message) => message.role === 'user').map((message) => message.text));
  return { ...thread, messages, sent: thread.sent.filter((message) => !stored.has(message.text)) };
}

/**
 * A turn began in the chat from elsewhere (the desktop's composer, the command line, a local agent):
 * its message, which the desktop keeps with the chat from the turn's start, stands above the running
 * turn. The stored feed is taken up to that message; what the turn did since shows live. Unchanged
 * while the feed does not hold the message yet, and once the thread shows it (a load after the turn
 * ended holds the whole turn, which this leaves alone).
 */
export function withTurnOpening(thread: PhoneThread, items: unknown, turnId: string): PhoneThread {
  const id = `${turnId}:user`;
  if (thread.messages.some((message) => message.id === id)) return thread;
  const list = Array.isArray(items) ? items : [];
  const opening = list.findIndex((item) => isObject(item) && text(item.id) === id);
  return opening < 0 ? thread : withLoadedFeed(thread, list.slice(0, opening + 1));
}

/** Whether the stored feed holds the message that opened the turn. */
export const holdsTurnOpening = (items: unknown[], turnId: string) => items.some((item) => isObject(item) && text(item.id) === `${turnId}:user`);

export function withSentMessage(thread: PhoneThread, id: string, body: string): PhoneThread {
  const after = thread.messages.at(-1)?.id ?? '';
  return { ...thread, sent: [...thread.sent, { id, role: 'user', text: body, status: 'sending', after }] };
}

/** A message that was not sent goes out again: it now follows what the chat holds. */
export function withResentMessage(thread: PhoneThread, id: string): PhoneThread {
  const after = thread.messages.at(-1)?.id ?? '';
  const message = thread.sent.find((held) => held.id === id);
  if (!message) return thread;
  return { ...thread, sent: [...thread.sent.filter((held) => held.id !== id), { ...message, status: 'sending', after }] };
}

/** The sent message's new status; a failed one keeps why it failed. */
export function withSentStatus(thread: PhoneThread, id: string, status: string, failure = ''): PhoneThread {
  return {
    ...thread,
    sent: thread.sent.map((message) => {
      if (message.id !== id) return message;
      const { failure: _earlier, ...rest } = message;
      return status === 'failed' && failure ? { ...rest, status, failure } : { ...rest, status };
    }),
  };
}

const threadOf = (body: HostTurnHead) => text(body.threadId);
const turnOf = (body: HostTurnHead) => text(body.turnId);

const newLive = (turnId: string, joinedLate = false): LiveTurn => ({ turnId, rounds: [], joinedLate });

const emptyRound = (): LiveRound => ({ text: '', tools: [] });

/** The live turn with its current round changed. */
function withCurrentRound(live: LiveTurn, change: (round: LiveRound) => LiveRound): LiveTurn {
  const rounds = live.rounds.length > 0 ? live.rounds : [emptyRound()];
  return { ...live, rounds: [...rounds.slice(0, -1), change(rounds[rounds.length - 1])] };
}

/** A new round begins (the model is called again): its text and tools come after the last round's. */
function withNewRound(live: LiveTurn): LiveTurn {
  const last = live.rounds.at(-1);
  if (last && !last.text && last.tools.length === 0) return live;
  return { ...live, rounds: [...live.rounds, emptyRound()] };
}

function liveFor(thread: PhoneThread, turnId: string): LiveTurn {
  if (thread.live && thread.live.turnId === turnId) return thread.live;
  // A turn the phone joined before it knew the turn's id stays joined late.
  return newLive(turnId, thread.live !== null && thread.live.turnId === '' && thread.live.joinedLate);
}

function withTool(live: LiveTurn, raw: unknown): LiveTurn {
  if (!isObject(raw)) return live;
  const message = messageOfFeedItem({ ...raw, type: 'tool' });
  if (!message) return live;
  // A row the turn shows already is updated where it stands; a new one joins the current round.
  const known = live.rounds.some((round) => round.tools.some((tool) => tool.id === message.id));
  if (known) {
    return { ...live, rounds: live.rounds.map((round) => ({ ...round, tools: round.tools.map((tool) => (tool.id === message.id ? message : tool)) })) };
  }
  return withCurrentRound(live, (round) => ({ ...round, tools: [...round.tools, message] }));
}

/** The live turn with the text of its current round: pieces added to it, or a whole text in its place. */
function withRoundText(live: LiveTurn, content: string, fragment: boolean): LiveTurn {
  if (fragment && live.joinedLate) return live;
  const next = withCurrentRound(live, (round) => ({ ...round, text: fragment ? round.text + content : content.trim() ? content : round.text }));
  return fragment ? next : { ...next, joinedLate: false };
}

/** A "project_host_feed" record of this thread's running turn. */
function withFeedRecord(thread: PhoneThread, record: JsonObject): PhoneThread {
  const turnId = turnOf(record);
  if (!turnId) return thread;
  const delta = isObject(record.delta) ? record.delta : {};
  const live = liveFor(thread, turnId);
  switch (text(delta.kind)) {
    case 'attempt_start':
    case 'empty_expand_rewake':
      // A new round: its text stands apart from the last one's.
      return { ...thread, live: withNewRound(live) };
    case 'assistant': {
      const lane = readLaneDelta(delta);
      return { ...thread, live: withRoundText(live, lane?.content ?? '', lane?.fragment === true) };
    }
    case 'quality_gate_release':
      return { ...thread, live: withRoundText(live, typeof delta.content === 'string' ? delta.content : '', false) };
    case 'tool_results': {
      let next = live;
      for (const raw of Array.isArray(delta.events) ? delta.events : []) next = withTool(next, raw);
      return { ...thread, live: next };
    }
    case 'paint_face':
      return { ...thread, live: withTool(live, delta.face) };
    default:
      return thread.live ? thread : { ...thread, live };
  }
}

/** The question or approval of a "host_turn_request" event; null for the requests the desktop answers itself. */
export function readTurnRequest(event: KeysOf<HostTurnRequestEvent>): PhoneRequest | null {
  const requestId = text(event.requestId);
  const action = text(event.action);
  const body = isObject(event.body) ? event.body : {};
  if (!requestId) return null;
  const threadId = threadOf(body);
  const turnId = turnOf(body);
  if (action === 'host_turn_file_edit_approval') {
    const ask = readEditApproval(body);
    if (!ask || !ask.needsApproval) return null;
    return { kind: 'approval', requestId, threadId, turnId, toolId: ask.toolId, toolName: ask.toolName, paths: [...new Set(ask.paths)] };
  }
  if (action === 'host_turn_ask') {
    try {
      return { kind: 'question', requestId, threadId, turnId, questions: normalizeQuestions(body.questions) };
    } catch (error) {
      return { kind: 'unreadable', requestId, threadId, turnId, error: error instanceof Error ? error.message : '' };
    }
  }
  return null;
}

/** Whether a turn event ends the thread's running turn (the stored feed then holds its messages). */
export function endsTurn(action: string, body: JsonObject, threadId: string): boolean {
  if (action === 'seal_host_turn') return threadOf(body) === threadId;
  if (action === 'host_turn_kill') {
    const kill = readHostTurnKill(body);
    return kill !== null && 'chatIds' in kill && kill.chatIds.includes(threadId);
  }
  return false;
}

/** The thread after one mirrored "host_turn" event {action, body}. */
export function withTurnEvent(thread: PhoneThread, payload: unknown): PhoneThread {
  const event = readMirroredTurnEvent(payload);
  if (!event) return thread;
  const action = text(event.action);
  const body = isObject(event.body) ? event.body : {};
  if (action === 'host_turn_request') {
    const request = readTurnRequest(body);
    if (!request || request.threadId !== thread.threadId || thread.requests.some((held) => held.requestId === request.requestId)) return thread;
    return { ...thread, requests: [...thread.requests, request] };
  }
  if (action === 'host_turn_gate_settled') {
    const requestId = text(body.requestId);
    return { ...thread, requests: thread.requests.filter((request) => request.requestId !== requestId) };
  }
  if (threadOf(body) !== thread.threadId && action !== 'host_turn_kill') return thread;
  if (action === 'project_host_feed') return withFeedRecord(thread, body);
  if (action === 'host_turn_context') {
    const turnId = turnOf(body);
    if (!turnId) return thread;
    const started = thread.live?.turnId !== turnId;
    return { ...(started ? withQueueTaken(thread) : thread), live: liveFor(thread, turnId) };
  }
  if (endsTurn(action, body, thread.threadId)) {
    return { ...thread, requests: thread.requests.filter((request) => request.threadId !== thread.threadId) };
  }
  return thread;
}

/**
 * A new turn of the chat began while messages were queued: the desktop sent the first of them, which
 * now stands with the chat's messages, above the turn it started.
 */
function withQueueTaken(thread: PhoneThread): PhoneThread {
  const first = thread.sent.find((message) => message.status === 'queued');
  const [taken, ...rest] = thread.desktopQueued ?? [];
  if (!first && taken === undefined) return thread;
  const after = thread.messages.at(-1)?.id ?? '';
  const fromPhone = first && (taken === undefined || taken === first.text);
  return {
    ...thread,
    sent: fromPhone ? thread.sent.map((message) => (message === first ? { ...message, status: '', after } : message)) : thread.sent,
    desktopQueued: fromPhone && taken === undefined ? [] : rest,
  };
}

export const withoutRequest = (thread: PhoneThread, requestId: string): PhoneThread => ({
  ...thread,
  requests: thread.requests.filter((request) => request.requestId !== requestId),
});

/** After the stored feed caught up with an ended turn: the live reply goes. */
export const withTurnSettled = (thread: PhoneThread): PhoneThread => ({ ...thread, live: null });

/**
 * The thread as the desktop says it stands after the phone was away: with no turn running the live
 * reply goes (the stored feed holds the turn whole); with one running, what the phone streamed
 * before is dropped and the turn goes on from what the desktop sends next.
 */
/**
 * The questions and approvals the desktop says the chat waits on (each as the window was sent it),
 * read when the phone opens the chat or comes back: they replace those the phone held when it asked,
 * and a request that came in since it asked stays.
 */
export function withWaitingRequests(thread: PhoneThread, waiting: unknown[], heldWhenAsked: ReadonlySet<string>): PhoneThread {
  const read = waiting
    .map((event) => (isObject(event) ? readTurnRequest(event) : null))
    .filter((request): request is PhoneRequest => request !== null && request.threadId === thread.threadId);
  const known = new Set(read.map((request) => request.requestId));
  const since = thread.requests.filter((request) => !heldWhenAsked.has(request.requestId) && !known.has(request.requestId));
  return { ...thread, requests: [...read, ...since] };
}

export function withDesktopTurnState(thread: PhoneThread, running: boolean): PhoneThread {
  if (!running) return withTurnSettled(thread);
  return { ...thread, live: newLive(thread.live?.turnId ?? '', true) };
}

/** The live turn's text so far (every round), to tell whether it has shown anything yet. */
export const liveReplyText = (live: LiveTurn | null): string => (live?.rounds ?? []).map((round) => round.text).join('');

/**
 * What the transcript shows, in order: stored messages, each message sent from the phone that the
 * store does not hold yet after the stored message it was sent after (one that was not sent stays
 * there, below nothing sent later), then the running turn, then the messages queued behind it.
 */
export function shownMessages(thread: PhoneThread): PhoneMessage[] {
  const out: PhoneMessage[] = [];
  const liveTurn = thread.live;
  const stored = new Set(thread.messages.map((message) => message.id));
  // A message the desktop queued behind the running turn is sent when that turn ends: it shows below it.
  const waiting = thread.sent.filter((message) => message.status === 'queued');
  const placed = (anchor: string) =>
    thread.sent.filter((message) => message.status !== 'queued' && (message.after && stored.has(message.after) ? message.after : '') === anchor);
  out.push(...placed(''));
  for (const message of thread.messages) {
    out.push(message);
    out.push(...placed(message.id));
  }
  if (liveTurn) {
    // A running edit whose approval the user is asked for says it waits for them, as the desktop's card does.
    const awaiting = new Set(thread.requests.map((request) => (request.kind === 'approval' ? request.toolId : '')).filter(Boolean));
    const shownTool = (tool: PhoneMessage): PhoneMessage =>
      tool.status === 'running' && awaiting.has(tool.id) ? { ...tool, text: rowText(WAITING_FOR_APPROVAL, tool.named ?? '') } : tool;
    liveTurn.rounds.forEach((round, index) => {
      if (round.text.trim()) out.push({ id: `live-${liveTurn.turnId}-${index}`, role: 'assistant', text: round.text, status: 'streaming' });
      out.push(...round.tools.filter((tool) => !out.some((message) => message.id === tool.id)).map(shownTool));
    });
  }
  out.push(...waiting);
  // What the desktop holds queued that this phone did not queue itself (another phone, a reload).
  const mine = new Set(waiting.map((message) => message.text));
  (thread.desktopQueued ?? []).forEach((queuedText, index) => {
    if (mine.has(queuedText)) return;
    mine.add(queuedText);
    out.push({ id: `desktop-queued-${index}`, role: 'user', text: queuedText, status: 'queued' });
  });
  return out;
}

/** The reply a question card sends: {ok, answers} with one chosen option per question. */
export function questionAnswers(choices: Record<string, string[]>): JsonObject {
  const answers: JsonObject = {};
  for (const [id, optionIds] of Object.entries(choices)) answers[id] = { type: 'option', optionIds };
  return { ok: true, answers };
}

export const approvalAnswer = (approved: boolean): JsonObject =>
  approved ? { ok: true, approved: true, reason: '' } : { ok: true, approved: false, reason: 'user_rejected' };

export const failedAnswer = (message: string): JsonObject => ({ ok: false, error: message || 'Remote Control could not answer.', status: 'cancelled' });
