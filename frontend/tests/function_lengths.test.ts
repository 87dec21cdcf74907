// @vitest-environment node
// The function-length check, run as scripts/test runs it: on this front end, and on small trees made for
// each case it tells apart.
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';

const checker = resolve(__dirname, '../../scripts/check-frontend-function-lengths');
const made: string[] = [];

function check(frontend: string): { status: number | null; out: string } {
  const run = spawnSync(process.execPath, [checker, frontend], { cwd: frontend, encoding: 'utf8' });
  return { status: run.status, out: run.stdout + run.stderr };
}

function tree(files: Record<string, string>): string {
  const root = mkdtempSync(join(tmpdir(), 'function-lengths-'));
  made.push(root);
  for (const [name, text] of Object.entries(files)) {
    mkdirSync(dirname(join(root, 'src', name)), { recursive: true });
    writeFileSync(join(root, 'src', name), text);
  }
  return root;
}

afterEach(() => {
  for (const root of made.splice(0)) rmSync(root, { recursive: true, force: true });
});

/** A function of `lines` lines from its first to its last, written as `head` opens it. */
const body = (head: string, lines: number) => `${head}\n${'  void 0;\n'.repeat(lines - 2)}}\n`;

describe('the function-length check', () => {
  it('passes on this front end', () => {
    expect(check(resolve(__dirname, '..'))).toEqual({ status: 0, out: 'frontend function lengths: ok\n' });
  });

  it.each([
    ['a function of 120 lines', 'a.ts', body('export function full() {', 120)],
    ['a long generated table', 'table.generated.ts', body('export function table() {', 400)],
    ['long code outside functions', 'b.ts', 'export const rows = [\n' + '  1,\n'.repeat(300) + '];\n'],
  ])('allows %s', (_name, file, text) => {
    expect(check(tree({ [file]: text }))).toEqual({ status: 0, out: 'frontend function lengths: ok\n' });
  });

  it.each([
    ['a function', 'a.ts', body('export function tooLong() {', 121), 'src/a.ts:1: tooLong takes 121 lines (at most 120)'],
    ['a component given to a constant', 'v/View.tsx', body('export const View = () => {', 150), 'src/v/View.tsx:1: View takes 150 lines (at most 120)'],
    ['a method of an object', 'o.ts', `export const o = {\n${body('  run() {', 130)}};\n`, 'src/o.ts:2: run takes 130 lines (at most 120)'],
  ])('refuses %s over the ceiling', (_name, file, text, problem) => {
    const run = check(tree({ [file]: text }));
    expect(run.status).toBe(1);
    expect(run.out.trim().split('\n')).toEqual([problem]);
  });
});
