// @vitest-environment node
import { describe, expect, it } from 'vitest';

import type { TerminalBoundaryEvent } from '../../../src/core/pageRecords.generated';
import { readTerminalEvent, readTerminalReceipt } from '../../../src/workspace/tools/terminalReceipt';
import { TerminalSessionStore } from '../../../src/workspace/tools/terminalSessions';
import { isGeneratedArtifact, normalizeSearchRequests } from '../../../src/workspace/tools/searchBatch';

describe('terminal receipts', () => {
  // A session's report as the core writes it (the bytes its terminal tests pin).
  const report =
    '{"text":"Terminal Command Receipt\\n","boundary":{"status":"ready_background",' +
    '"reason":"run_app_build_failed","command":"npm run dev","cwd":"/w","sessionId":"desktoppty_1",' +
    '"intent":"run_app","exitCode":null,"detectedUrls":["http://127.0.0.1:5173/"],"recentOutput":"up\\n",' +
    '"runAppBuildStatus":"failed","runAppBuildErrors":[{"kind":"parse_error","path":"src/a.ts","line":3}],' +
    '"stdinPolicy":"closed","spawnModality":"pty_server","pid":42}}';

  it('reads the JSON text of a session\u2019s report as its text and boundary', () => {
    const receipt = readTerminalReceipt(report);
    expect(receipt.text).toBe('Terminal Command Receipt\n');
    expect(receipt.boundary).toEqual(JSON.parse(report).boundary);
    expect(receipt.boundary).toMatchObject({ sessionId: 'desktoppty_1', status: 'ready_background', exitCode: null, detectedUrls: ['http://127.0.0.1:5173/'] });
  });

  it('reads plain text, and JSON-like text without a boundary, as text without a boundary', () => {
    for (const text of ['Terminal Command Receipt\nstatus: done', '{"not":"a report"}', '{ broken']) {
      expect(readTerminalReceipt(text)).toEqual({ text, boundary: null });
    }
    expect(readTerminalReceipt(null)).toEqual({ text: '', boundary: null });
  });

  it('tells a report whose boundary strays from what the core writes', () => {
    const drifted = JSON.stringify({ text: 'T', boundary: { session_id: 's1', status: 'completed', exit_code: 0 } });
    expect(() => readTerminalReceipt(drifted)).toThrow("The core's TerminalBoundaryReport");
  });
});

/** A terminal boundary event as the core writes it: the session's receipt, its run result and its packet. */
function terminalEvent(sessionId: string, fields: Partial<TerminalBoundaryEvent['boundary']>): TerminalBoundaryEvent {
  const boundary = {
    status: 'running', reason: '', command: '', cwd: '/w/app', sessionId, intent: 'terminal_command', exitCode: null, detectedUrls: [],
    recentOutput: '', runAppBuildStatus: '', runAppBuildErrors: [], stdinPolicy: 'open', spawnModality: 'pty_server', pid: 41, ...fields,
  };
  return { sessionId, receipt: `Terminal Command Receipt\nstatus: ${boundary.status}`, boundary, packet: JSON.stringify({ text: 'Terminal Command Receipt', boundary }) };
}

describe('the terminal boundary event', () => {
  it('is read as the core writes it, a payload of another shape is none, and one without a key it requires is told', () => {
    const event = terminalEvent('pty_1', { status: 'completed', exitCode: 0, recentOutput: 'ok\n' });
    expect(readTerminalEvent(event)).toMatchObject({ sessionId: 'pty_1', receipt: { text: event.receipt, boundary: { status: 'completed', exitCode: 0 } } });
    const { boundary: _boundary, ...noBoundary } = event;
    for (const drifted of [{ ...event, boundary: { ...event.boundary, exitCode: '0' } }, 'Terminal Command Receipt']) {
      expect(readTerminalEvent(drifted)).toBeNull();
    }
    for (const drifted of [{ session_id: 'pty_1', boundary: event.boundary }, noBoundary]) {
      expect(() => readTerminalEvent(drifted)).toThrow("The core's TerminalBoundaryEvent lacks a key its record requires");
    }
    const store = new TerminalSessionStore();
    expect(() => store.applyEventPayload({ sessionId: 'pty_2', boundary: { status: 'completed', command: 'ls' } })).toThrow(
      "The core's TerminalBoundaryEvent lacks a key its record requires",
    );
    expect(store.read().get('pty_2')).toBeUndefined();
  });
});

describe('the terminal session store', () => {
  it('keeps missing fields from the previous record and notifies once per burst', async () => {
    const store = new TerminalSessionStore();
    let notified = 0;
    store.subscribe(() => (notified += 1));
    store.update({ sessionId: 's1', status: 'running', command: 'npm run dev', detectedUrls: ['http://a', 'http://a', 'http://b'] });
    store.update({ sessionId: 's1', status: 'blocked_for_input', inputPrompt: 'Continue?' });
    await Promise.resolve();
    expect(notified).toBe(1);
    expect(store.read().get('s1')).toMatchObject({ status: 'blocked_for_input', command: 'npm run dev', detectedUrls: ['http://a', 'http://b'], inputPrompt: 'Continue?' });
  });

  it('two identical boundary events notify once', async () => {
    const store = new TerminalSessionStore();
    let notified = 0;
    store.subscribe(() => (notified += 1));
    const payload = terminalEvent('s2', { status: 'completed', command: 'ls', recentOutput: 'a\n' });
    store.applyEventPayload(payload);
    await Promise.resolve();
    store.applyEventPayload(payload);
    await Promise.resolve();
    expect(notified).toBe(1);
    expect(store.read().get('s2')).toMatchObject({ status: 'completed', stdout: 'a\n' });
  });

  it("keeps the output of the newest ended sessions only: a long chat's runs leave their state, not their output", async () => {
    const store = new TerminalSessionStore();
    const output = (run: number) => Array.from({ length: 60 }, (_, line) => `run ${run} line ${line} of its output\n`).join('');
    // Each turn's command runs in the background a moment, then ends, as the window hears it from the core.
    for (let run = 1; run <= 300; run += 1) {
      store.applyEventPayload(terminalEvent(`pty_${run}`, { status: 'ready_background', command: `check ${run}`, recentOutput: 'started\n', detectedUrls: [`http://127.0.0.1:${4000 + run}`] }));
      store.applyEventPayload(terminalEvent(`pty_${run}`, { status: 'completed', command: `check ${run}`, recentOutput: output(run) }));
    }
    await Promise.resolve();
    const records = store.read();
    expect(records.size).toBe(300);
    const kept = Array.from(records.values()).reduce((sum, record) => sum + record.stdout.length + record.summary.length, 0);
    expect(kept).toBeLessThanOrEqual(16 * output(300).length);
    // The newest ended runs read as before; an old one still says it ended, with its command.
    expect(records.get('pty_300')).toMatchObject({ status: 'completed', command: 'check 300', stdout: output(300) });
    expect(records.get('pty_1')).toMatchObject({ status: 'completed', command: 'check 1' });
    // A live session's record stays whole however many have ended.
    store.applyEventPayload(terminalEvent('pty_live', { status: 'blocked_for_input', command: 'npm init', recentOutput: 'name?' }));
    for (let run = 301; run <= 340; run += 1) store.applyEventPayload(terminalEvent(`pty_${run}`, { status: 'completed', command: `check ${run}`, recentOutput: output(run) }));
    await Promise.resolve();
    expect(store.read().get('pty_live')).toMatchObject({ status: 'blocked_for_input', command: 'npm init', stdout: 'name?' });
  });

  it('ignores updates without a session or a status', () => {
    const store = new TerminalSessionStore();
    expect(store.update({ sessionId: 's3' })).toBe(false);
    expect(store.update({ status: 'running' })).toBe(false);
  });
});

describe('content search requests', () => {
  it('keeps at most eight requests that have a path and a query', () => {
    const requests = Array.from({ length: 10 }, (_, i) => ({ path: i === 1 ? '' : `/p${i}`, query: 'x' }));
    expect(normalizeSearchRequests(requests).map((r) => r.path)).toEqual(['/p0', '/p2', '/p3', '/p4', '/p5', '/p6', '/p7']);
  });

  it.each([
    ['/package-lock.json', true],
    ['/app/yarn.lock', true],
    ['/build/out.js', true],
    ['/node_modules/x/index.js', true],
    ['/src/build.ts', false],
    ['/dist', false],
  ])('%j is a generated artifact: %s', (path, generated) => {
    expect(isGeneratedArtifact(path)).toBe(generated);
  });
});
