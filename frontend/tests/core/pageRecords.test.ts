// The reader of the core's records against the records' schemas: a payload is taken in only with its
// record's shape, keys the schema does not name are left as they are, and what a record may leave out may
// be absent or null.
import { describe, expect, it } from 'vitest';
import { readDesktopFsChange, readEditApprovalAsk } from '../../src/core/pageRecords.generated';
import { fitsSchema, type PageSchema } from '../../src/core/pageRecords';

const ask = { operationId: 'c1', toolId: 'c1', toolName: 'files_make_edits', paths: ['/a.ts'], targetCount: 1 };

describe('the records the core writes for the page', () => {
  it.each<[string, unknown, boolean]>([
    ['the ask as the core writes it', ask, true],
    ['with the turn ids the request adds', { ...ask, threadId: 't', turnId: 'u', chatId: 't', windowLabel: 'main' }, true],
    ['a required key missing', { ...ask, toolId: undefined }, false],
    ['a required key null', { ...ask, toolName: null }, false],
    ['a text where a number goes', { ...ask, targetCount: '1' }, false],
    ['a fraction where an integer goes', { ...ask, targetCount: 1.5 }, false],
    ['a list with a non-text item', { ...ask, paths: ['/a.ts', 3] }, false],
    ['a list that is none', { ...ask, paths: '/a.ts' }, false],
    ['no object', [ask], false],
  ])('an edit approval ask: %s', (_name, value, taken) => {
    expect(readEditApprovalAsk(value) !== null).toBe(taken);
  });

  it.each<[string, Record<string, unknown>, boolean]>([
    ['a change seen on disk', { rootPath: '/r', action: 'add', path: '/a', source: 'desktop', oldPath: null, newPath: null }, true],
    ['an agent write', { rootPath: '/r', action: 'change', path: '/a', source: 'bot', diffStats: { added: 1, removed: 0 }, content: 'x', beforeContent: '' }, true],
    ['its folders missing', { action: 'add', path: '/a', source: 'desktop' }, false],
    ['line counts that are none', { rootPath: '/r', action: 'add', path: '/a', source: 'bot', diffStats: { added: 1 } }, false],
  ])('a folder change: %s', (_name, value, taken) => {
    expect(readDesktopFsChange(value) !== null).toBe(taken);
  });

  it('reads the words of an enumeration and any value where the schema names no type', () => {
    const schema: PageSchema = { type: 'object', properties: { kind: { type: 'string', enum: ['a', 'b'] }, any: {} }, required: ['kind'] };
    expect(fitsSchema({ kind: 'a', any: [1, { x: 2 }] }, schema)).toBe(true);
    expect(fitsSchema({ kind: 'c' }, schema)).toBe(false);
  });
});
