// @vitest-environment node
import { describe, expect, it } from 'vitest';

import type { FeedItem } from '../../../src/feed/feedItem';
import { clipOutput, terminalReport, terminalRunFailed } from '../../../src/turn/tools/terminalReport';

const receipt = (status: string, code: number, output: string) =>
  `Terminal Command Receipt\nstatus: ${status}\ncommand: pytest -q\ncwd: /p\nexit_code: ${code}\nrecent_output:\n\`\`\`text\n${output}\n\`\`\``;
const run = (status: string, extra: Partial<FeedItem> = {}): FeedItem => ({ id: 'call_1', type: 'tool', name: 'terminal_run', status, args: { command: 'pytest -q' }, ...extra });

describe('terminal run report', () => {
  it.each([
    ['a failed run read from the receipt', run('error', { result: receipt('failed', 1, 'FAILED test_total\n1 failed') }), 1, 'FAILED test_total\n1 failed', true],
    ['a passing run read from the receipt', run('done', { result: receipt('completed', 0, '3 passed') }), 0, '3 passed', false],
    ['a done row whose command exited non-zero', run('done', { result: receipt('completed', 2, 'usage') }), 2, 'usage', true],
    ['the observation before the receipt', run('error', { observation: { exitCode: 5, stdout: 'out', stderr: 'err' }, result: receipt('failed', 1, 'other') }), 5, 'out\nerr', true],
    ['no receipt at all', run('error', { error: 'spawn failed' }), null, 'spawn failed', true],
    ['a run still going', run('running'), null, '', false],
  ])('%s', (_name, event, code, output, failed) => {
    const report = terminalReport(event);
    expect(report.command).toBe('pytest -q');
    expect(report.exitCode).toBe(code);
    expect(report.output).toBe(output);
    expect(terminalRunFailed(event)).toBe(failed);
  });

  it('keeps the last lines of a long output and says that earlier ones were left out', () => {
    const long = Array.from({ length: 100 }, (_, index) => `line ${index + 1}`).join('\n');
    const clipped = clipOutput(long, 40);
    expect(clipped.split('\n')[0]).toBe('…');
    expect(clipped.split('\n').slice(1)).toEqual(Array.from({ length: 40 }, (_, index) => `line ${index + 61}`));
    expect(clipOutput('short\n', 40)).toBe('short');
    expect(clipOutput('a'.repeat(50) + '\n' + 'b'.repeat(50), 40, 60)).toBe(`…\n${'b'.repeat(50)}`);
  });
});
