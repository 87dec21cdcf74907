// How a streaming reply is drawn: the committed part rendered as markdown and
// the tail shown as it is (an open code fence is never re-parsed on every
// delta), and the label a block shows while it waits for its first output.

export interface StreamSplit {
  committed: string;
  tail: string;
  /** The tail is an open code fence (shown as a preformatted block). */
  fence: boolean;
}

const FENCE_OPEN = /^ {0,3}(`{3,}|~{3,})(.*)$/;

/** The start of an unclosed code fence in the text, or -1. */
export function openFenceStart(value: string): number {
  const lines = value.split('\n');
  let offset = 0;
  let open: { char: string; length: number; at: number } | null = null;
  for (const line of lines) {
    if (open) {
      const close = new RegExp(`^ {0,3}${open.char === '`' ? '`' : '~'}{${open.length},}\\s*$`);
      if (close.test(line)) open = null;
    } else {
      const match = FENCE_OPEN.exec(line);
      if (match && !(match[1][0] === '`' && match[2].includes('`'))) open = { char: match[1][0], length: match[1].length, at: offset };
    }
    offset += line.length + 1;
  }
  return open ? open.at : -1;
}

export function splitStreaming(value: string): StreamSplit {
  const fenceAt = openFenceStart(value);
  if (fenceAt >= 0) return { committed: value.slice(0, fenceAt), tail: value.slice(fenceAt), fence: true };
  const lastBreak = value.lastIndexOf('\n');
  if (lastBreak < 0) return { committed: '', tail: value, fence: false };
  if (!value.endsWith('\n')) return { committed: value.slice(0, lastBreak + 1), tail: value.slice(lastBreak + 1), fence: false };
  return { committed: value, tail: '', fence: false };
}

/** The code of an open fence tail, without its opening line. */
export function fenceTailCode(tail: string): string {
  const breakAt = tail.indexOf('\n');
  return breakAt < 0 ? '' : tail.slice(breakAt + 1);
}

export type PreparingPhase = 'gather' | 'think' | 'retry' | 'check' | 'prepare';

/** The phase from now (t), the preparation-proof time (P), the provider-wait start (W) and whether a failed call is tried again. */
export function preparingPhase(now: number, proofAt: number | null, waitAt: number | null, retrying = false): PreparingPhase {
  if (retrying) return 'retry';
  if (proofAt !== null) {
    if (now - proofAt < 3000) return 'gather';
    if (waitAt === null || now - waitAt < 13000) return 'think';
    if (now - waitAt >= 17000) return 'retry';
    return 'check';
  }
  if (waitAt !== null) {
    if (now - waitAt >= 17000) return 'retry';
    if (now - waitAt >= 13000) return 'check';
    return 'prepare';
  }
  return 'prepare';
}

export function preparingLabel(phase: PreparingPhase, modelShort: string): string {
  switch (phase) {
    case 'gather':
      return 'Gathering...';
    case 'think':
      return 'Thinking...';
    case 'retry':
      return 'Retrying provider...';
    case 'check':
      return modelShort ? `Checking ${modelShort} connectivity...` : 'Checking connectivity...';
    default:
      return 'Preparing...';
  }
}
