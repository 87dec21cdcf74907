// The agents' own words in a run view: one running text made from the coding
// agents' replies and what they stream now, without code blocks, grown by
// appending only what is new of each source since it was last read.
import { isReasoningItem, isRoduzazedSessionCard, metaOf, type FeedItem } from '../../feed/feedItem';

export interface SpeechBeat {
  readonly id: 'hole-flow';
  readonly text: string;
  /** A live (still streaming) text contributed. */
  readonly streaming: boolean;
  /** How many characters of the running text were dropped before `text` (absent when none were). */
  readonly dropped?: number;
}

export interface SpeechSource {
  /** Stable per source: the thread and item id. */
  readonly key: string;
  readonly text: string;
  readonly live: boolean;
}

export const MAX_SPEECH_PIECES = 240;

const OPEN_FENCE = /^ {0,3}(`{3,}|~{3,})(.*)$/;
const CLOSE_FENCE = /^ {0,3}(`{3,}|~{3,})[ \t]*$/;

/** Fenced code blocks removed (an unclosed one runs to the end), blanks before line ends dropped, three or more line breaks made two. */
export function speechText(raw: string): string {
  const out: string[] = [];
  let fence: { char: string; length: number } | null = null;
  for (const line of raw.split('\n')) {
    if (fence) {
      const close = CLOSE_FENCE.exec(line);
      if (close && close[1][0] === fence.char && close[1].length >= fence.length) fence = null;
      continue;
    }
    const open = OPEN_FENCE.exec(line);
    // A backtick fence's info text holds no backtick.
    if (open && !(open[1][0] === '`' && open[2].includes('`'))) {
      fence = { char: open[1][0], length: open[1].length };
      continue;
    }
    out.push(line);
  }
  return out.join('\n').replace(/[ \t]+(?=\n)/g, '').replace(/\n{3,}/g, '\n\n');
}

/** A preparation step's row. */
export const isPrepRow = (item: FeedItem) => {
  const kind = metaOf(item).specialtyKind;
  return kind === 'prep_notice' || kind === 'prep_failure';
};

/** Written by the Roduzazed into a coding thread. */
export const isRoduzazedRow = (item: FeedItem) => {
  const meta = metaOf(item);
  return meta.actor === 'roduzazed' || meta.roduzazed === true || meta.humanProxy === true;
};

const isAssistantText = (item: FeedItem) => (item.type === 'text' || item.type === 'assistant') && item.role !== 'user' && item.role !== 'system';

/** An agent's reply that counts as its words: not the Roduzazed's, no reasoning, preparation row or session card. */
export function isAgentMessage(item: FeedItem): boolean {
  return isAssistantText(item) && !isReasoningItem(item) && !isPrepRow(item) && !isRoduzazedSessionCard(item) && !isRoduzazedRow(item);
}

const WAKE_REASONING = /:wake:\d+:reasoning$/;

/** A wake's reasoning row while it streams. */
function isStreamingWakeReasoning(item: FeedItem): boolean {
  const meta = metaOf(item);
  const completed = meta.turnCompletedAt !== undefined && meta.turnCompletedAt !== null;
  return isReasoningItem(item) && WAKE_REASONING.test(item.id) && meta.streaming === true && !completed && typeof item.content === 'string' && item.content.trim() !== '';
}

export interface ThreadSpeechInput {
  readonly threadId: string;
  readonly items: readonly FeedItem[];
  /** The reply streaming now. */
  readonly assistant: { readonly id: string; readonly content: string } | null;
  /** The reasoning streaming now. */
  readonly reasoning: { readonly id: string; readonly content: string } | null;
}

function createdMs(item: FeedItem): number {
  const at = item.createdAt;
  if (typeof at === 'number' && Number.isFinite(at)) return at;
  if (typeof at === 'string') {
    const parsed = Date.parse(at);
    if (!Number.isNaN(parsed)) return parsed;
  }
  return Number.POSITIVE_INFINITY;
}

/** The sources of the running text: the threads' replies by creation time (ties by thread, then id), then what streams now. */
export function speechSources(threads: readonly ThreadSpeechInput[]): SpeechSource[] {
  const messages: { key: string; text: string; at: number; thread: number; id: string }[] = [];
  const liveKeys = new Map<string, string>();
  threads.forEach((thread, index) => {
    if (thread.assistant && thread.assistant.content) liveKeys.set(`${thread.threadId}\u0000${thread.assistant.id}`, thread.assistant.content);
    for (const item of thread.items) {
      if (!isAgentMessage(item)) continue;
      const key = `${thread.threadId}\u0000${item.id}`;
      const content = typeof item.content === 'string' ? item.content : '';
      if (!content.trim() && !liveKeys.has(key)) continue;
      messages.push({ key, text: content, at: createdMs(item), thread: index, id: item.id });
    }
  });
  messages.sort((a, b) => a.at - b.at || a.thread - b.thread || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
  const out: SpeechSource[] = [];
  const placed = new Set<string>();
  for (const message of messages) {
    const live = liveKeys.get(message.key);
    out.push({ key: message.key, text: live !== undefined && live.length >= message.text.length ? live : message.text, live: live !== undefined });
    placed.add(message.key);
  }
  for (const thread of threads) {
    const assistant = thread.assistant;
    if (assistant && assistant.content) {
      const key = `${thread.threadId}\u0000${assistant.id}`;
      if (!placed.has(key)) out.push({ key, text: assistant.content, live: true });
    }
    // The wake reasoning streaming now: the rows a wake writes and the thread's reasoning slot.
    const reasoning = new Map<string, string>();
    for (const item of thread.items) {
      if (isStreamingWakeReasoning(item)) reasoning.set(item.id, String(item.content));
    }
    const slot = thread.reasoning;
    if (slot && slot.content && WAKE_REASONING.test(slot.id) && (reasoning.get(slot.id)?.length ?? -1) < slot.content.length) reasoning.set(slot.id, slot.content);
    for (const [id, content] of reasoning) out.push({ key: `${thread.threadId}\u0000${id}`, text: content, live: true });
  }
  return out;
}

/**
 * The running text of a view. Each read appends what is new of each source
 * since the last read; a piece from another source that neither follows a
 * line break nor begins with white space is set off by a blank line. The
 * newest 240 pieces are kept; a new set of threads starts it over.
 */
export class SpeechFlow {
  private threadsKey = '';
  private read = new Map<string, string>();
  /** Each source's last raw text and its cleaned form, so an unchanged reply is not cleaned again. */
  private cleaned = new Map<string, { raw: string; text: string }>();
  private pieces: string[] = [];
  private dropped = 0;
  private lastSource = '';
  private beat: SpeechBeat | null = null;

  update(threadsKey: string, sources: readonly SpeechSource[]): SpeechBeat | null {
    if (threadsKey !== this.threadsKey) {
      this.threadsKey = threadsKey;
      this.read = new Map();
      this.cleaned = new Map();
      this.pieces = [];
      this.dropped = 0;
      this.lastSource = '';
      this.beat = null;
    }
    let grew = false;
    let streaming = false;
    for (const source of sources) {
      let memo = this.cleaned.get(source.key);
      if (!memo || memo.raw !== source.text) {
        memo = { raw: source.text, text: speechText(source.text) };
        this.cleaned.set(source.key, memo);
      }
      const cleaned = memo.text;
      if (source.live && cleaned.trim()) streaming = true;
      const before = this.read.get(source.key) ?? '';
      if (cleaned === before) continue;
      this.read.set(source.key, cleaned);
      let fresh: string;
      if (cleaned.startsWith(before)) fresh = cleaned.slice(before.length);
      else if (before.startsWith(cleaned)) fresh = '';
      else fresh = cleaned;
      if (!fresh) continue;
      // A text replaced by another reads as a new piece, like one from another source.
      const replaced = fresh === cleaned && before !== '';
      const text = this.pieces.length > 0 ? this.pieces[this.pieces.length - 1] : '';
      const separate = this.lastSource !== '' && (this.lastSource !== source.key || replaced) && !text.endsWith('\n') && !/^\s/.test(fresh);
      this.pieces.push(separate ? `\n\n${fresh}` : fresh);
      this.lastSource = source.key;
      grew = true;
    }
    if (this.pieces.length > MAX_SPEECH_PIECES) {
      for (const piece of this.pieces.splice(0, this.pieces.length - MAX_SPEECH_PIECES)) this.dropped += piece.length;
    }
    const previous = this.beat;
    if (!grew && previous && previous.streaming === streaming) return previous;
    const text = this.pieces.join('');
    const beat: SpeechBeat = this.dropped > 0 ? { id: 'hole-flow', text, streaming, dropped: this.dropped } : { id: 'hole-flow', text, streaming };
    this.beat = text.trim() ? Object.freeze(beat) : null;
    return this.beat;
  }
}

/** The text split into sentences: at line breaks and after ".", "!" or "?" followed by white space. */
export function splitSentences(text: string): string[] {
  return sentencesAt(text).map((sentence) => sentence.text);
}

/** The sentences of `splitSentences`, each with the position in `text` where it starts. */
export function sentencesAt(text: string): { text: string; at: number }[] {
  const out: { text: string; at: number }[] = [];
  let lineStart = 0;
  for (const line of text.split('\n')) {
    const breaks = /(?<=[.!?])\s+/g;
    let start = 0;
    const add = (end: number) => {
      const raw = line.slice(start, end);
      const shown = raw.trim();
      if (shown) out.push({ text: shown, at: lineStart + start + (raw.length - raw.trimStart().length) });
    };
    for (let found = breaks.exec(line); found; found = breaks.exec(line)) {
      add(found.index);
      start = found.index + found[0].length;
    }
    add(line.length);
    lineStart += line.length + 1;
  }
  return out;
}
