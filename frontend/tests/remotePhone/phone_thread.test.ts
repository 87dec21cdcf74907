// @vitest-environment node
// The phone's thread: stored messages, the running turn as the desktop mirrors it, and its requests.
import { describe, expect, it } from 'vitest';

import { readPresence } from '../../src/tunnel/desktopRecords';
import { emptyThread, endsTurn, failedAnswer, shownMessages, withLoadedFeed, withSentMessage, withTurnEvent, withTurnSettled, type PhoneThread } from '../../src/remotePhone/phoneThread';

const feed = (delta: Record<string, unknown>, threadId = 'chat-1') => ({ action: 'project_host_feed', body: { threadId, turnId: 't1', delta } });
const apply = (thread: PhoneThread, ...events: unknown[]) => events.reduce<PhoneThread>((current, event) => withTurnEvent(current, event), thread);

describe('the phone thread', () => {
  it('streams the reply in fragments, ignores other threads, and shows tool rows', () => {
    const thread = apply(
      emptyThread('chat-1'),
      feed({ kind: 'assistant', content: 'Hel', fragment: true }),
      feed({ kind: 'assistant', content: 'lo', fragment: true }),
      feed({ kind: 'assistant', content: 'ignored', fragment: true }, 'chat-2'),
      feed({ kind: 'tool_results', events: [{ id: 'call_1', name: 'workspace_read_files', status: 'done', args: { paths: ['src/app.ts'] } }] }),
    );
    // In the order they came, as the desktop shows them.
    expect(shownMessages(thread).map((message) => [message.role, message.text])).toEqual([
      ['assistant', 'Hello'],
      ['tool', expect.stringContaining('src/app.ts')],
    ]);
  });

  it('keeps the text of each round apart, around its tool rows', () => {
    const thread = apply(
      emptyThread('chat-1'),
      feed({ kind: 'attempt_start' }),
      feed({ kind: 'assistant', content: 'Reading it', fragment: true }),
      // The round's tool row shows while its text still streams; the text stays one piece before it.
      feed({ kind: 'tool_results', events: [{ id: 'call_1', name: 'workspace_read_files', status: 'running', args: { paths: ['src/app.ts'] } }] }),
      feed({ kind: 'assistant', content: ' first.', fragment: true }),
      feed({ kind: 'tool_results', events: [{ id: 'call_1', name: 'workspace_read_files', status: 'done', args: { paths: ['src/app.ts'] } }] }),
      feed({ kind: 'attempt_start' }),
      feed({ kind: 'assistant', content: 'Now', fragment: true }),
      feed({ kind: 'assistant', content: ' the fix.', fragment: true }),
    );
    expect(shownMessages(thread).map((message) => [message.role, message.text])).toEqual([
      ['assistant', 'Reading it first.'],
      ['tool', expect.stringContaining('src/app.ts')],
      ['assistant', 'Now the fix.'],
    ]);
  });

  it('holds an approval until it is settled, and drops requests of other threads', () => {
    const request = (requestId: string, threadId: string) => ({
      action: 'host_turn_request',
      body: { requestId, action: 'host_turn_file_edit_approval', body: { threadId, turnId: 't1', operationId: 'e1', toolId: 'e1', toolName: 'files_make_edits', paths: ['src/app.ts'], targetCount: 1 } },
    });
    const asked = apply(emptyThread('chat-1'), request('r1', 'chat-1'), request('r1', 'chat-1'), request('r2', 'chat-2'));
    expect(asked.requests).toEqual([{ kind: 'approval', requestId: 'r1', threadId: 'chat-1', turnId: 't1', toolId: 'e1', toolName: 'files_make_edits', paths: ['src/app.ts'] }]);
    expect(apply(asked, { action: 'host_turn_gate_settled', body: { requestId: 'r1' } }).requests).toEqual([]);
  });

  it('says a running edit waits for the user while its approval is asked, and what became of it after', () => {
    const edit = (status: string, label: string) =>
      feed({ kind: 'tool_results', events: [{ id: 'call_edit', name: 'files_make_edits', status, label, args: { edits: [{ path: 'src/app.ts' }] } }] });
    const asked = {
      action: 'host_turn_request',
      body: { requestId: 'r1', action: 'host_turn_file_edit_approval', body: { threadId: 'chat-1', turnId: 't1', operationId: 'call_edit', toolId: 'call_edit', toolName: 'files_make_edits', paths: ['src/app.ts'], targetCount: 1 } },
    };
    const tools = (thread: PhoneThread) => shownMessages(thread).filter((message) => message.role === 'tool').map((message) => message.text);
    const waiting = apply(emptyThread('chat-1'), feed({ kind: 'attempt_start' }), edit('running', 'Applying changes...'), asked);
    expect(tools(waiting)).toEqual(['Waiting for your approval: src/app.ts']);
    // Another call's approval leaves this row's words alone.
    const other = { ...asked, body: { ...asked.body, body: { ...asked.body.body, toolId: 'call_other' } } };
    expect(tools(apply(emptyThread('chat-1'), feed({ kind: 'attempt_start' }), edit('running', 'Applying changes...'), other))).toEqual(['Applying changes...: src/app.ts']);
    const approved = apply(waiting, { action: 'host_turn_gate_settled', body: { requestId: 'r1' } }, edit('done', 'Applied 1 change across 1 file'));
    expect(tools(approved)).toEqual(['Applied 1 change across 1 file: src/app.ts']);
  });

  it('reads an approval as the core writes it, not from keys it never writes', () => {
    const drifted = {
      action: 'host_turn_request',
      body: { requestId: 'r1', action: 'host_turn_file_edit_approval', body: { threadId: 'chat-1', turnId: 't1', toolName: 'files_make_edits', mutationFlight: { paths: ['src/app.ts'] } } },
    };
    // Outside a production build the ask is told for the key it lacks; a production phone shows no request.
    expect(() => apply(emptyThread('chat-1'), drifted)).toThrow("The core's EditApprovalAsk lacks a key its record requires: the payload lacks operationId");
  });

  it('ends the turn on a kill as the core writes it, not on its other spellings or a drifted one', () => {
    const request = { action: 'host_turn_request', body: { requestId: 'r1', action: 'host_turn_file_edit_approval', body: { threadId: 'chat-1', turnId: 't1', operationId: 'e1', toolId: 'e1', toolName: 'files_make_edits', paths: ['src/app.ts'], targetCount: 1 } } };
    const kill = (body: Record<string, unknown>) => ({ action: 'host_turn_kill', body });
    // Two turns of the chat, each asked and stopped: the kill the core sends names the chat and the turn.
    let thread = apply(emptyThread('chat-1'), request);
    for (const turnId of ['t1', 't2']) {
      thread = apply(thread, kill({ chatIds: ['chat-1'], threadIds: ['chat-1'], turnId, turn_id: turnId }));
      expect(thread.requests).toEqual([]);
      expect(endsTurn('host_turn_kill', { chatIds: ['chat-1'], threadIds: ['chat-1'], turnId, turn_id: turnId }, 'chat-1')).toBe(true);
      thread = apply(thread, { ...request, body: { ...request.body, requestId: `r-${turnId}` } });
    }
    expect(endsTurn('host_turn_kill', { chatIds: ['chat-2'], threadIds: ['chat-2'] }, 'chat-1')).toBe(false);
    // The chat only under the second spelling, or the kill of jobs, ends nothing here.
    const asked = apply(emptyThread('chat-1'), request);
    for (const body of [{ chatIds: [], threadIds: ['chat-1'] }, { jobIds: ['chat-1'], targets: [] }]) {
      expect(apply(asked, kill(body)).requests).toHaveLength(1);
      expect(endsTurn('host_turn_kill', body, 'chat-1')).toBe(false);
    }
    // A kill of neither shape is told outside a production build, with how it misses each.
    for (const body of [{ threadIds: ['chat-1'] }, { chat_ids: ['chat-1'] }]) {
      const told = 'The core\'s "vantor://host-turn-kill" event has none of the shapes of its record HostTurnKill: the payload fits none of its shapes: an object with chatIds, threadIds (the payload lacks chatIds); an object with jobIds, targets (the payload lacks jobIds)';
      expect(() => apply(asked, kill(body))).toThrow(told);
      expect(() => endsTurn('host_turn_kill', body, 'chat-1')).toThrow(told);
    }
    // A key the record does not name fails loudly outside a production build.
    expect(() => apply(asked, kill({ chatIds: ['chat-1'], threadIds: ['chat-1'], chatId: 'chat-1' }))).toThrow('has a key its record does not name: chatId');
  });

  it('turns a question it cannot read into a failed answer', () => {
    const asked = apply(emptyThread('chat-1'), { action: 'host_turn_request', body: { requestId: 'q1', action: 'host_turn_ask', body: { threadId: 'chat-1', questions: [] } } });
    expect(asked.requests[0]).toMatchObject({ kind: 'unreadable', requestId: 'q1' });
    expect(failedAnswer('')).toEqual({ ok: false, error: 'Remote Control could not answer.', status: 'cancelled' });
  });

  it('keeps a sent message until the stored feed holds it', () => {
    const sent = withSentMessage(emptyThread('chat-1'), 'local-1', 'Bump the total');
    expect(shownMessages(sent).map((message) => message.text)).toEqual(['Bump the total']);
    const loaded = withLoadedFeed(sent, [
      { id: 'u1', type: 'user', content: 'Bump the total' },
      { id: 'r1', type: 'assistant', content: 'thinking', metadata: { reasoning: true } },
      { id: 'a1', type: 'assistant', content: 'Done.' },
    ]);
    expect(shownMessages(loaded).map((message) => [message.id, message.role])).toEqual([
      ['u1', 'user'],
      ['a1', 'assistant'],
    ]);
  });

  it('reads presence lists: only projects with a chat and a path', () => {
    const presence = readPresence({
      online: true,
      projects: [
        { id: 'c1', chatId: 'c1', name: '', path: '/home/me/shop', kind: 'desk', active: true },
        { chatId: 'c2' },
        { path: '/x' },
        { chatId: 'c3', name: 'Fix the cart', path: '/home/me/shop', kind: 'side', running: true, updatedAt: 1700 },
      ],
      recents: [{ path: '/home/me/old/', openedAt: 5 }, { path: '/home/me/older', opened_at: 4 }, { name: 'none' }],
    });
    // A running chat is told from a finished one.
    expect(presence?.projects).toEqual([
      { chatId: 'c1', name: 'shop', path: '/home/me/shop', windowLabel: '', kind: 'desk', active: true, running: false, updatedAt: 0 },
      { chatId: 'c3', name: 'Fix the cart', path: '/home/me/shop', windowLabel: '', kind: 'side', active: false, running: true, updatedAt: 1700 },
    ]);
    // The time is read only under the key its writers (the core's list, the desktop's presence) use.
    expect(presence?.recents).toEqual([
      { name: 'old', path: '/home/me/old/', openedAt: 5 },
      { name: 'older', path: '/home/me/older', openedAt: 0 },
    ]);
  });
});

describe('the stored feed as the phone shows it', () => {
  const shown = (items: unknown[]) => shownMessages(withLoadedFeed(emptyThread('chat-1'), items)).map((message) => [message.role, message.text]);
  const user = (id: string, content: string) => ({ id, type: 'user', role: 'user', content });
  const reply = (id: string, content: string, metadata: Record<string, unknown> = {}) => ({ id, type: 'text', role: 'assistant', content, metadata });
  const tool = (id: string, fields: Record<string, unknown>) => ({ id, type: 'tool', role: 'assistant', ...fields });

  it('says why a call failed, in the words of the desktop\'s card', () => {
    const receipt = 'Terminal Command Receipt\nstatus: failed\ncommand: python3 -c "import h11"\ncwd: /p\nexit_code: 1\nrecent_output:\n```text\nboom\n```';
    const cases: [string, Record<string, unknown>, string][] = [
      [
        'a failed command: what it ran and its exit code',
        { name: 'terminal_run', status: 'error', args: { command: 'python3 -c "import h11"', purpose: 'check' }, result: receipt, label: 'Terminal failed', metadata: { label: 'Terminal failed', wireKind: 'terminal' } },
        'Terminal failed: python3 -c "import h11" · exit 1',
      ],
      [
        'a command that ran well names what it ran',
        { name: 'terminal_run', status: 'done', args: { command: 'echo hi' }, result: 'Terminal Command Receipt\nstatus: ok\ncommand: echo hi\nexit_code: 0', label: 'Terminal', metadata: { wireKind: 'terminal' } },
        'Terminal: echo hi',
      ],
      [
        'an edit the model was not offered: refused, with the reason',
        { name: 'files_make_edits', status: 'error', args: {}, error: 'The model asked for `files_make_edits`, a tool it was not given here; the call was refused.', label: 'Apply failed', metadata: { refused: true } },
        'Refused · The model asked for `files_make_edits`, a tool it was not given here; the call was refused.',
      ],
      [
        'an edit whose text was not found: the first reason',
        { name: 'files_make_edits', status: 'error', args: { edits: [{ path: 'h11/_util.py' }] }, error: 'exact_text_to_replace was not found in h11/_util.py\nRead the file again.', label: 'Apply failed' },
        'Apply failed: h11/_util.py · exact_text_to_replace was not found in h11/_util.py',
      ],
      [
        'an edit rejected by the user',
        { name: 'files_make_edits', status: 'error', args: { edits: [{ path: 'h11/_util.py' }] }, error: 'User declined this file edit.', label: 'Apply failed' },
        'Rejected by you · nothing was changed: h11/_util.py',
      ],
      [
        'an edit its turn stopped before it ran',
        { name: 'files_make_edits', status: 'error', args: { edits: [{ path: 'h11/_util.py' }] }, error: 'Not applied: the turn stopped first.', label: 'Apply failed' },
        'Not applied · the turn stopped before this edit ran; nothing was changed: h11/_util.py',
      ],
    ];
    for (const [what, fields, expected] of cases) expect([what, shown([tool('call_1', fields)])]).toEqual([what, [['tool', expected]]]);
  });

  it('says once, under the whole reply, how a stopped turn stopped', () => {
    const read = tool('call_read', { name: 'workspace_read_files', status: 'done', args: { paths: ['h11/_state.py'] }, label: 'Inspected' });
    // Cut off when the app quit: the stored reply says so, and the note stands after the turn's last row.
    expect(shown([user('t1:user', 'Rename the client state'), reply('a1', 'Reading the states.', { stopped: true, error: 'Cut off when the app quit.' }), read, user('t2:user', 'Again')])).toEqual([
      ['user', 'Rename the client state'],
      ['assistant', 'Reading the states.'],
      ['tool', 'Inspected: h11/_state.py'],
      ['notice', 'Cut off when the app quit.'],
      ['user', 'Again'],
    ]);
    // Stopped by the user, twice marked in one turn: one note; a mark without a reason reads as the user's stop.
    expect(shown([user('t1:user', 'Explain'), reply('a1', 'Writing', { stopped: true, error: 'Stopped by you.' }), reply('a2', 'more', { stopped: true, error: 'Stopped by you.' })])).toEqual([
      ['user', 'Explain'],
      ['assistant', 'Writing'],
      ['assistant', 'more'],
      ['notice', 'Stopped by you.'],
    ]);
    expect(shown([user('t1:user', 'Explain'), reply('a1', 'Writing', { stopped: true })]).at(-1)).toEqual(['notice', 'Stopped by you.']);
  });

  it('shows a round the app was killed in while its edit waited for approval, as the core keeps it', () => {
    const cutOff = { stopped: true, error: 'Cut off when the app quit.' };
    const waiting = tool('c_wait:result', {
      name: 'files_make_edits',
      status: 'error',
      args: { edits: [{ path: 'src/cart.ts' }] },
      error: 'Not applied: the app quit before the user answered; the file was not changed.',
      label: 'Apply failed',
      metadata: { wireKind: 'mutation' },
    });
    const after = tool('c_after:result', { name: 'terminal_run', status: 'error', args: { command: 'touch ran.txt' }, error: 'Not run: the app quit before this call ran.', label: 'Terminal failed', metadata: { wireKind: 'terminal' } });
    expect(shown([user('t1:user', 'Make the total two.'), reply('a1', 'Now I change the total.', cutOff), waiting, after])).toEqual([
      ['user', 'Make the total two.'],
      ['assistant', 'Now I change the total.'],
      ['tool', 'Not applied · the turn stopped before this edit ran; nothing was changed: src/cart.ts'],
      ['tool', 'Terminal failed: touch ran.txt'],
      ['notice', 'Cut off when the app quit.'],
    ]);
  });
});

describe('a turn begun elsewhere while the phone watches', () => {
  it('shows the turn\'s message from the stored feed above the running turn, once the feed holds it', async () => {
    const { withTurnOpening, holdsTurnOpening } = await import('../../src/remotePhone/phoneThread');
    const earlier = [
      { id: 't0:user', type: 'user', role: 'user', content: 'First question' },
      { id: 'a0', type: 'text', role: 'assistant', content: 'First answer.' },
    ];
    let thread = withLoadedFeed(emptyThread('chat-1'), earlier);
    thread = apply(thread, { action: 'host_turn_context', body: { threadId: 'chat-1', turnId: 't1' } }, feed({ kind: 'assistant', content: 'Reading', fragment: true }));
    // Not kept yet: the thread stays as it is.
    expect(holdsTurnOpening(earlier, 't1')).toBe(false);
    expect(withTurnOpening(thread, earlier, 't1')).toBe(thread);
    // Kept with what the turn did so far: the message shows, what the turn did stays live, once.
    const kept = [...earlier, { id: 't1:user', type: 'user', role: 'user', content: 'Bump the total from the agent' }, { id: 'a1', type: 'text', role: 'assistant', content: 'Reading' }];
    expect(holdsTurnOpening(kept, 't1')).toBe(true);
    expect(shownMessages(withTurnOpening(thread, kept, 't1')).map((message) => [message.role, message.text, message.status])).toEqual([
      ['user', 'First question', ''],
      ['assistant', 'First answer.', ''],
      ['user', 'Bump the total from the agent', ''],
      ['assistant', 'Reading', 'streaming'],
    ]);
    // A load of the opening that lands after the ended turn's feed was read leaves the whole turn shown.
    const whole = [...kept, { id: 'a2', type: 'text', role: 'assistant', content: 'Done.' }];
    const settled = withTurnSettled(withLoadedFeed(thread, whole));
    expect(withTurnOpening(settled, kept, 't1')).toBe(settled);
    expect(shownMessages(settled).map((message) => message.text)).toEqual(['First question', 'First answer.', 'Bump the total from the agent', 'Reading', 'Done.']);
  });
});

describe('messages queued behind the running turn', () => {
  it('shows the desktop\'s queue below the turn once, and takes the first off it when the next turn begins', async () => {
    const { readDesktopQueue, withDesktopQueue, withSentStatus } = await import('../../src/remotePhone/phoneThread');
    let thread = withLoadedFeed(emptyThread('chat-1'), [{ id: 'u1', type: 'user', role: 'user', content: 'Check the stock' }]);
    thread = withTurnEvent(thread, { action: 'host_turn_context', body: { threadId: 'chat-1', turnId: 't1' } });
    thread = withSentStatus(withSentMessage(thread, 'p1', 'Then total it'), 'p1', 'queued');
    thread = withDesktopQueue(thread, readDesktopQueue([{ content: 'Then total it' }, { content: ' From elsewhere ' }, { content: '  ' }]));
    const queued = () => shownMessages(thread).filter((message) => message.status === 'queued').map((message) => message.text);
    expect(queued()).toEqual(['Then total it', 'From elsewhere']);
    expect(shownMessages(thread).at(-1)?.text).toBe('From elsewhere');

    thread = withTurnEvent(thread, { action: 'host_turn_context', body: { threadId: 'chat-1', turnId: 't2' } });
    expect(queued()).toEqual(['From elsewhere']);
    expect(shownMessages(thread).find((message) => message.text === 'Then total it')?.status).toBe('');
    thread = withTurnEvent(thread, { action: 'host_turn_context', body: { threadId: 'chat-1', turnId: 't2' } });
    expect(queued()).toEqual(['From elsewhere']);
    thread = withTurnEvent(thread, { action: 'host_turn_context', body: { threadId: 'chat-1', turnId: 't3' } });
    expect(queued()).toEqual([]);
  });
});
