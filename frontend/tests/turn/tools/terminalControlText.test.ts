// A terminal send's or stop's row, as the core writes it on the call's receipt (its session, the session's
// status at the call's end and its command), expands to the text the user copies.
import { describe, expect, it } from 'vitest';
import { readTerminalControlObservation } from '../../../src/core/pageRecords.generated';
import type { FeedItem } from '../../../src/feed/feedItem';
import { terminalVerb, toolResultText } from '../../../src/turn/tools/toolFaces';

const control = (name: string, terminalStatus: string, args: Record<string, unknown> = {}): FeedItem =>
  ({
    type: 'tool',
    role: 'assistant',
    id: `call_${name}`,
    name,
    wireKind: 'terminal_control',
    status: 'done',
    result: name === 'terminal_stop' ? 'stopped' : 'sent',
    args: { sessionId: 'term-1', ...args },
    observation: { kind: name, sessionId: 'term-1', terminalStatus, command: 'npm run dev' },
  }) as FeedItem;

describe('a terminal control row', () => {
  it.each<[string, FeedItem, string, string]>([
    ['a stop that stopped its session', control('terminal_stop', 'stopped'), 'Stop', 'Tool Called: terminal_stop\nSession stopped.'],
    ['a stop of a session that had exited', control('terminal_stop', 'exited'), 'Stop', 'Tool Called: terminal_stop\nSession exited.'],
    ['a stop of a session still waiting for input', control('terminal_stop', 'blocked_for_input'), 'Stop', 'Tool Called: terminal_stop\nSession blocked for input.'],
    ['a send', control('terminal_send', 'running', { input: 'y\n' }), 'Send', 'Tool Called: terminal_send\nInput sent.'],
    ['a send with its purpose', control('terminal_send', 'running', { input: 'q', purpose: 'Leave the pager' }), 'Send', 'Tool Called: terminal_send\nSought: Leave the pager\nInput sent.'],
  ])('%s', (_name, row, verb, shown) => {
    expect(readTerminalControlObservation(row.observation)).not.toBeNull();
    expect(terminalVerb(row)).toBe(verb);
    expect(toolResultText(row)).toBe(shown);
  });
});
