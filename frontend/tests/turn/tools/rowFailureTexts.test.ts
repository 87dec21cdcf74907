// @vitest-environment node
// What a read's row and an edit's row say of the part of a call that did not go well: the paths a read
// found no file at, and the changes an edit applied in part could not make.
import { describe, expect, it } from 'vitest';

import type { FeedItem } from '../../../src/feed/feedItem';
import { partFailureReason } from '../../../src/turn/tools/editCardLabel';
import { readFoundNothing, readMissLines } from '../../../src/turn/tools/readMisses';

const read = (inspections: Record<string, unknown>[], extra: Record<string, unknown> = {}): FeedItem => ({
  id: 'call_read',
  type: 'tool',
  name: 'workspace_read_files',
  status: 'done',
  metadata: { wireKind: 'inspect' },
  observation: { kind: 'workspace.read_files', inspections, noProgress: inspections.every((entry) => entry.status === 'miss'), ...extra },
});

describe('the misses of a read', () => {
  it.each([
    { name: 'a missing file', inspections: [{ path: 'nope.py', status: 'miss', reason: 'no_such_file' }], lines: ['nope.py: no such file.'], nothing: true },
    { name: 'a folder', inspections: [{ path: 'src', status: 'miss', reason: 'directory' }], lines: ['src: directory, not a file.'], nothing: true },
    {
      name: 'one found, one missing',
      inspections: [
        { path: 'a.py', status: 'file' },
        { path: 'b.py', status: 'miss', reason: 'no_such_file' },
      ],
      lines: ['b.py: no such file.'],
      nothing: false,
    },
    { name: 'a reason of another kind', inspections: [{ path: 'x', status: 'miss', reason: 'too_large' }], lines: ['x: too large.'], nothing: true },
    { name: 'every file found', inspections: [{ path: 'a.py', status: 'file' }], lines: [], nothing: false },
  ])('$name', ({ inspections, lines, nothing }) => {
    expect(readMissLines(read(inspections))).toEqual(lines);
    expect(readFoundNothing(read(inspections))).toBe(nothing);
  });

  it('are a read\'s only: a search with the same record names none', () => {
    const search = { ...read([{ path: 'nope.py', status: 'miss', reason: 'no_such_file' }]), name: 'workspace_query', metadata: { wireKind: 'query' } };
    expect(readMissLines(search)).toEqual([]);
    expect(readFoundNothing(search)).toBe(false);
  });
});

describe('the failures of an edit applied in part', () => {
  const edit = (status: string, failures: Record<string, unknown>[]): FeedItem => ({
    id: 'call_edits',
    type: 'tool',
    name: 'files_make_edits',
    status,
    observation: { kind: 'files_make_edits', completed_changes: [{ kind: 'edit', path: 'test_merge.py' }], apply_failures: failures },
  });

  it.each([
    { name: 'a message', failures: [{ code: 'no_match', path: 'README.md', message: ' exact_text_to_replace was not found in /README.md. ' }], reason: 'exact_text_to_replace was not found in /README.md.' },
    { name: 'no message', failures: [{ code: 'no_match', path: 'README.md', message: '' }], reason: 'no_match | README.md' },
    {
      name: 'two, one repeated',
      failures: [
        { code: 'no_match', path: 'a', message: 'A not found.' },
        { code: 'no_match', path: 'b', message: 'B not found.' },
        { code: 'no_match', path: 'a', message: 'A not found.' },
      ],
      reason: 'A not found.\nB not found.',
    },
    { name: 'none', failures: [], reason: '' },
  ])('names $name', ({ failures, reason }) => {
    expect(partFailureReason([edit('done', failures)])).toBe(reason);
  });

  it('is not told for a call that failed as a whole (its error says why)', () => {
    expect(partFailureReason([edit('error', [{ code: 'no_match', path: 'a', message: 'A not found.' }])])).toBe('');
  });
});
