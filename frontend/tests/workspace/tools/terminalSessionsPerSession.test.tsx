// A long chat holds a terminal row per run it made; an update of one session re-renders that session's rows
// and copies no record of the others, however many sessions the store holds (counted, not timed).
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { testRoot } from '../../support/testRoot';
import type { FeedItem } from '../../../src/feed/feedItem';
import { useLiveSession } from '../../../src/views/chat/transcript/tools/TerminalSessionCard';
import { terminalSessions, type TerminalSessionRecord } from '../../../src/workspace/tools/terminalSessions';

const mount = testRoot();
const renders = new Map<string, number>();
const seen = new Map<string, string>();

const row = (run: string): FeedItem => ({ id: `call_${run}`, kind: 'tool', name: 'terminal.run', status: 'done', observation: { kind: 'terminal.run', terminalSessionId: run } }) as unknown as FeedItem;

function Row({ event, run }: { event: FeedItem; run: string }) {
  renders.set(run, (renders.get(run) ?? 0) + 1);
  const session = useLiveSession(event);
  seen.set(run, session ? `${session.status}|${session.command}|${session.stdout}` : 'ended');
  return null;
}

const flush = () => act(async () => await Promise.resolve());

/** Mounts a row per session of `count` sessions (each its turn's background run), then updates one of them. */
async function oneUpdateAmong(count: number, tag: string) {
  const runs = Array.from({ length: count }, (_, i) => `pty_${tag}_${i}`);
  for (const run of runs) terminalSessions.update({ sessionId: run, status: 'ready_background', command: `serve ${run}`, stdout: 'listening\n' });
  await flush();
  act(() => mount.root.render(runs.map((run) => <Row key={run} run={run} event={row(run)} />)));
  const target = runs[Math.floor(count / 2)];
  // A first change of another session, so that what the page sets up once is behind us.
  terminalSessions.update({ sessionId: runs[0], status: 'ready_background', stdout: 'listening\nGET /\n' });
  await flush();
  renders.clear();
  const set = vi.spyOn(Map.prototype, 'set');
  const before = set.mock.calls.length;
  terminalSessions.update({ sessionId: target, status: 'blocked_for_input', stdout: 'listening\nname?' });
  await flush();
  const copied = set.mock.calls.length - before;
  set.mockRestore();
  const rendered = Array.from(renders.values()).reduce((sum, n) => sum + n, 0);
  return { target, rendered, copied, rerendered: Array.from(renders.keys()) };
}

describe('the terminal session store, one session changing among many', () => {
  afterEach(() => {
    renders.clear();
    seen.clear();
  });

  it('re-renders and copies the same for 10 sessions as for 600', async () => {
    const few = await oneUpdateAmong(10, 'few');
    act(() => mount.root.render(null));
    const many = await oneUpdateAmong(600, 'many');
    expect(many.rerendered).toEqual([many.target]);
    expect(few.rerendered).toEqual([few.target]);
    expect(many.rendered).toBe(few.rendered);
    expect(many.copied).toBe(few.copied);
    // The changed row reads its new record; every other row reads its own as before.
    expect(seen.get(many.target)).toBe(`blocked_for_input|serve ${many.target}|listening\nname?`);
    expect(seen.get('pty_many_1')).toBe('ready_background|serve pty_many_1|listening\n');
    expect(seen.get('pty_many_0')).toBe('ready_background|serve pty_many_0|listening\nGET /\n');
  });

  it('the whole-store view reads as before: every session in arrival order, the same snapshot until a change', async () => {
    terminalSessions.update({ sessionId: 'pty_view_a', status: 'running', command: 'a' });
    terminalSessions.update({ sessionId: 'pty_view_b', status: 'completed', command: 'b', stdout: 'done\n' });
    await flush();
    const first = terminalSessions.read();
    expect(terminalSessions.read()).toBe(first);
    const ids = Array.from(first.keys());
    expect(ids.slice(-2)).toEqual(['pty_view_a', 'pty_view_b']);
    expect(first.get('pty_view_b')).toMatchObject<Partial<TerminalSessionRecord>>({ status: 'completed', command: 'b', stdout: 'done\n' });
    terminalSessions.update({ sessionId: 'pty_view_a', status: 'completed' });
    // Before the burst is told, readers keep the snapshot they had.
    expect(terminalSessions.read()).toBe(first);
    await flush();
    const second = terminalSessions.read();
    expect(second).not.toBe(first);
    expect(Array.from(second.keys())).toEqual(ids);
    expect(second.get('pty_view_a')).toMatchObject({ status: 'completed', command: 'a' });
    expect(first.get('pty_view_a')).toMatchObject({ status: 'running' });
  });

  it("a row mounted before its session is known hears the session's first record", async () => {
    act(() => mount.root.render(<Row run="pty_late" event={row('pty_late')} />));
    expect(seen.get('pty_late')).toBe('ended');
    terminalSessions.update({ sessionId: 'pty_late', status: 'detached', command: 'tail -f log' });
    await flush();
    expect(seen.get('pty_late')).toBe('detached|tail -f log|');
    terminalSessions.update({ sessionId: 'pty_late', status: 'stopped' });
    await flush();
    expect(seen.get('pty_late')).toBe('ended');
  });
});
