// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { frameListing, frameRead, newEditableBlockId, type ReadFrameOptions } from '../../../src/workspace/edit/readFraming';

const fileOf = (count: number) => Array.from({ length: count }, (_, i) => `L${i + 1}`).join('\n') + '\n';

/** The shown lines and the truncation note of a framed read. */
function readOf(text: string, options: ReadFrameOptions = {}) {
  const lines = frameRead('/big.ts', text, options).split('\n');
  expect(lines.slice(0, 4)).toEqual(['Current snapshot. Exact content for /big.ts.', expect.stringMatching(/^Exact block ID: editable_block_id_[0-9a-z]{6}$/), 'File: /big.ts', '']);
  const body = lines.slice(4);
  const note = body.length > 1 && body[body.length - 1].startsWith('[Output truncated') ? body.splice(-2)[1] : null;
  return { first: body[0], last: body[body.length - 1], count: body.length, note };
}

describe('framing a read', () => {
  it.each([
    [599, {}, 'L1', 'L599', 599, null],
    [600, {}, 'L1', 'L400', 400, 400],
    [300, { startLine: 10.7 }, 'L10', 'L300', 291, null],
    [1000, { startLine: 0, maxLines: 5 }, 'L1', 'L120', 120, 120],
    [5000, { maxLines: 9000 }, 'L1', 'L2000', 2000, 2000],
    [700, { startLine: 650, maxLines: 10 }, 'L650', 'L700', 51, null],
    [1500, { fullFile: true, maxLines: 10 }, 'L1', 'L1500', 1500, null],
    [2500, { fullFile: true, startLine: 2 }, 'L2', 'L2001', 2000, 2001],
    [599, { maxLines: 200 }, 'L1', 'L200', 200, 200],
  ])('%i lines read with %j: %s to %s', (total, options, first, last, count, truncatedAt) => {
    const read = readOf(fileOf(total), options);
    expect(read).toMatchObject({ first, last, count });
    expect(read.note).toBe(
      truncatedAt === null
        ? null
        : `[Output truncated at line ${truncatedAt}. Use workspace.read_files on /big.ts with chunk_request_id when more of the current file is needed.]`,
    );
  });

  it('numbers lines right-aligned in four columns', () => {
    const text = frameRead('/a.py', 'x = 1\n\ny = 2', { startLine: 2, maxLines: 1, showLineNumbers: true });
    expect(text.split('\n').slice(4)).toEqual(['   2 | ', '   3 | y = 2']);
  });

  it('makes a fresh id of six base-36 characters, zero-padded', () => {
    expect(newEditableBlockId(() => 0)).toBe('editable_block_id_000000');
    expect(newEditableBlockId(() => 35 / 36 ** 6)).toBe('editable_block_id_00000z');
    expect(newEditableBlockId(() => 0.9999999999999)).toBe('editable_block_id_zzzzzz');
  });
});

describe('framing a listing', () => {
  const header = (path: string) => `Current snapshot. Complete listing for ${path}. Re-run only after file tree changes or for a different directory.`;

  it('drops empty lines and hidden entries, whatever their prefix', () => {
    const hidden = new Set(['/src/secret', '/src/.env']);
    expect(frameListing('/src', ['dir: secret/', '', 'file: .env', 'file: a.ts', '  ', 'dir: lib'], (path) => hidden.has(path))).toBe(
      [header('/src'), '', 'file: a.ts', 'dir: lib'].join('\n'),
    );
    expect(frameListing('', 'file: .env\nfile: b.md', (path) => path === '/.env')).toBe([header(''), '', 'file: b.md'].join('\n'));
  });

  it('says so for an empty folder', () => {
    expect(frameListing('/', ['', 'file: x'], () => true)).toBe([header('/'), '', '(empty directory)'].join('\n'));
  });
});
