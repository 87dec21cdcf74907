// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { changeGroups, changeTimeLabel, operationLetter } from '../../../../src/views/files/tree/changeGroups';
import { flattenRows, rangeSelection, toggleExpansion } from '../../../../src/views/files/tree/flatRows';
import { absolutePathOf, deleteLabel, isInstructionFile, renameSelectionEnd, revealLabel } from '../../../../src/views/files/tree/treeText';
import { isAcceptedUpload, MAX_UPLOAD_BYTES } from '../../../../src/views/files/tree/uploadFilter';
import type { DisplayNode } from '../../../../src/views/files/tree/displayTree';
import type { ChangeMeta, ChangeRecord } from '../../../../src/workspace/types';

const file = (path: string): DisplayNode => ({ name: path.split('/').pop()!, kind: 'file', path });
const folder = (path: string, children: DisplayNode[]): DisplayNode => ({ name: path.split('/').pop()!, kind: 'directory', path, children });
const tree = [folder('/src', [folder('/src/lib', [file('/src/lib/x.ts')]), file('/src/a.ts')]), file('/b.md')];
const paths = (rows: { node: DisplayNode }[]) => rows.map((row) => row.node.path);

describe('tree rows', () => {
  it('opens top-level folders and keeps deeper ones closed at first', () => {
    expect(paths(flattenRows(tree, new Map()))).toEqual(['/src', '/src/lib', '/src/a.ts', '/b.md']);
  });

  it('forgets the folders below a folder that collapses', () => {
    let expansion = toggleExpansion(new Map(), '/src/lib', 1);
    expect(paths(flattenRows(tree, expansion))).toContain('/src/lib/x.ts');
    expansion = toggleExpansion(expansion, '/src', 0);
    expansion = toggleExpansion(expansion, '/src', 0);
    expect(paths(flattenRows(tree, expansion))).toEqual(['/src', '/src/lib', '/src/a.ts', '/b.md']);
  });

  it.each([
    ['no anchor', null, '/b.md', ['/b.md']],
    ['an anchor on screen', '/src/lib', '/b.md', ['/src/lib', '/src/a.ts', '/b.md']],
    ['an anchor upwards', '/b.md', '/src', ['/src', '/src/lib', '/src/a.ts', '/b.md']],
    ['an anchor inside a collapsed folder', '/src/lib/x.ts', '/b.md', ['/b.md']],
  ])('Shift-click with %s selects the rows between', (_case, anchor, clicked, expected) => {
    expect(rangeSelection(flattenRows(tree, new Map()), anchor, clicked)).toEqual(expected);
  });
});

describe('row texts', () => {
  it.each([
    ['archive.tar.gz', false, 11],
    ['.env', false, 4],
    ['README', false, 6],
    ['lib.v2', true, 6],
  ])('renaming %s selects its first %s characters', (name, isFolder, end) => {
    expect(renameSelectionEnd(name, isFolder as boolean)).toBe(end);
  });

  it.each([
    [{ kind: 'file', path: '/AGENTS.md', name: 'AGENTS.md' }, true],
    [{ kind: 'file', path: '/docs/claude.md', name: 'claude.md' }, false],
    [{ kind: 'directory', path: '/design.md', name: 'design.md' }, false],
  ] as const)('%j is an instruction file: %s', (node, expected) => {
    expect(isInstructionFile(node)).toBe(expected);
  });

  it('labels deletes and reveals', () => {
    expect(deleteLabel(['/src'], folder('/src', []))).toBe('Delete folder “src”?');
    expect(deleteLabel(['/a.ts'], file('/a.ts'))).toBe('Delete “a.ts”?');
    expect(deleteLabel(['/a', '/b'], null)).toBe('Delete 2 items?');
    expect([revealLabel('darwin'), revealLabel('windows'), revealLabel('linux'), revealLabel('')]).toEqual([
      'Reveal in Finder',
      'Reveal in File Explorer',
      'Show in File Manager',
      'Reveal in File Manager',
    ]);
    expect(absolutePathOf('/home/me/p/', '/src/a.ts')).toBe('/home/me/p/src/a.ts');
  });
});

describe('the upload filter', () => {
  it.each([
    [{ name: 'notes.md', size: 10, type: '' }, true],
    [{ name: 'big.txt', size: 2 * MAX_UPLOAD_BYTES, type: 'text/plain' }, false],
    [{ name: 'photo.png', size: 100, type: 'image/png' }, false],
    [{ name: 'data', size: 100, type: 'application/json' }, true],
    [{ name: 'CMakeLists.CMAKE', size: 100, type: '' }, true],
    [{ name: 'exactly.txt', size: MAX_UPLOAD_BYTES, type: '' }, true],
  ])('%j is accepted: %s', (info, expected) => {
    expect(isAcceptedUpload(info)).toBe(expected);
  });
});

describe('change groups', () => {
  const meta = (status: ChangeMeta['status'], at: string, extra: Partial<ChangeMeta> = {}): ChangeMeta => ({
    status,
    lastModifiedBy: 'human',
    lastModifiedAt: at,
    diffStats: { added: 2, removed: 1 },
    rollbackable: true,
    ...extra,
  });
  const rec = (path: string, at: string, operation: ChangeRecord['operation'] = 'modify', before: string | null = 'x'): ChangeRecord => ({
    id: `${path}-${at}`,
    path,
    operation,
    source: 'bot',
    beforeContent: before,
    afterContent: 'y',
    diffStats: { added: 1, removed: 0 },
    createdAt: at,
  });

  it('groups records per path, newest first, leaving out the app folders', () => {
    const summary = changeGroups({
      changeMetaByPath: {
        '/a.ts': meta('modified', '2026-01-01T10:00:00Z'),
        '/b.ts': meta('added', '2026-01-01T12:00:00Z'),
        '/.git/config': meta('modified', '2026-01-01T13:00:00Z'),
        '/c.ts': meta('modified', '2026-01-01T09:00:00Z', { rollbackable: false }),
      },
      changeHistory: [rec('/a.ts', '2026-01-01T10:00:00Z'), rec('/a.ts', '2026-01-01T08:00:00Z'), rec('/.WorkspaceBrain/x', '2026-01-01T11:00:00Z')],
      originalContentByPath: {},
    });
    expect(summary.groups.map((group) => [group.path, group.ops.length, group.canUndo])).toEqual([
      ['/b.ts', 1, true],
      ['/a.ts', 2, true],
      ['/c.ts', 1, false],
    ]);
    expect(summary.totals).toEqual({ added: 6, removed: 3 });
    expect(summary.groups[1]).toMatchObject({ operation: 'modified', source: 'human' });
  });

  it.each([
    ['add', 'A'],
    ['added', 'A'],
    ['deleted', 'D'],
    ['modify', 'M'],
  ])('operation %s reads %s', (operation, letter) => {
    expect(operationLetter(operation)).toBe(letter);
  });

  it('reads an unreadable time as a recent change', () => {
    expect(changeTimeLabel('nope')).toBe('Recent change');
    expect(changeTimeLabel(new Date(2026, 0, 1, 7, 5, 9).toISOString())).toBe('07:05:09');
  });
});
