// @vitest-environment node
// The reader of the core's records against the records' schemas: a payload is taken in only with its
// record's shape, what a record may leave out may be absent or null, keys the head of a larger body does not
// name are left as they are, and a whole payload with a key its record does not name throws (outside a
// production build), naming where it is.
import { describe, expect, it } from 'vitest';
import { readDesktopFsChange, readEditApprovalAsk, readRoduzazedJobTable, readWorkspaceIndexProgress } from '../../src/core/pageRecords.generated';
import { fitsSchema, missedShape, readRecord, unnamedKey, type PageSchema } from '../../src/core/pageRecords';
import { coreJob, coreTable } from '../support/roduzazedTable';

const ask = { operationId: 'c1', toolId: 'c1', toolName: 'files_make_edits', paths: ['/a.ts'], targetCount: 1 };
const isAsk = (value: unknown) => value !== null && typeof value === 'object' && 'operationId' in value;

describe('the records the core writes for the page', () => {
  // A payload that lacks a key its record requires is told outside a production build, at any depth; one
  // of another type reads as none.
  it.each<[string, unknown, string]>([
    ['a required key missing', { ...ask, toolId: undefined }, "The core's EditApprovalAsk lacks a key its record requires: the payload lacks toolId"],
    ['a required key null', { ...ask, toolName: null }, "The core's EditApprovalAsk lacks a key its record requires: the payload lacks toolName"],
    ['a folder change without its folder', { action: 'add', path: '/a', source: 'desktop' }, "The core's DesktopFsChange lacks a key its record requires: the payload lacks rootPath"],
    ['line counts without the removed lines', { rootPath: '/r', action: 'add', path: '/a', source: 'bot', diffStats: { added: 1 } }, "The core's DesktopFsChange lacks a key its record requires: .diffStats lacks removed"],
    ['a job of the table without its usage', { runningCount: 0, jobs: [{ ...coreJob({ id: 'j1' }), usage: undefined }] }, "The core's RoduzazedJobTable lacks a key its record requires: .jobs[0] lacks usage"],
  ])('a payload that lacks a key: %s', (_name, value, told) => {
    const read = () => (isAsk(value) ? readEditApprovalAsk(value) : 'jobs' in (value as object) ? readRoduzazedJobTable(value) : readDesktopFsChange(value));
    expect(read).toThrow(told);
  });

  it.each<[string, unknown, boolean]>([
    ['the ask as the core writes it', ask, true],
    ['with the turn ids the request adds', { ...ask, threadId: 't', turnId: 'u', chatId: 't', windowLabel: 'main' }, true],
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
    ['line counts that are none', { rootPath: '/r', action: 'add', path: '/a', source: 'bot', diffStats: { added: 1, removed: '0' } }, false],
  ])('a folder change: %s', (_name, value, taken) => {
    expect(readDesktopFsChange(value) !== null).toBe(taken);
  });

  it('reads the words of an enumeration and any value where the schema names no type', () => {
    const schema: PageSchema = { type: 'object', properties: { kind: { type: 'string', enum: ['a', 'b'] }, any: {} }, required: ['kind'] };
    expect(fitsSchema({ kind: 'a', any: [1, { x: 2 }] }, schema)).toBe(true);
    expect(fitsSchema({ kind: 'c' }, schema)).toBe(false);
  });

  it.each<[string, () => unknown, string | null]>([
    ['a whole payload as the core writes it', () => readWorkspaceIndexProgress({ current: 1, total: 4 }), null],
    ['a whole payload with a key its record lacks', () => readWorkspaceIndexProgress({ current: 1, total: 4, percent: 25 }), 'percent'],
    ['a key left undefined', () => readWorkspaceIndexProgress({ current: 1, total: 4, percent: undefined }), null],
    ['a table as the core writes it', () => readRoduzazedJobTable(coreTable([{ id: 'j1' }])), null],
    ['a job of the table with a key its record lacks', () => readRoduzazedJobTable({ runningCount: 0, jobs: [{ ...coreJob({ id: 'j1' }), stage: 'x' }] }), 'jobs[0].stage'],
    ['a job\'s usage with a key its record lacks', () => readRoduzazedJobTable({ runningCount: 0, jobs: [{ ...coreJob({ id: 'j1' }), usage: { ...coreJob({}).usage, seconds: 3 } }] }), 'jobs[0].usage.seconds'],
    ['the head of a request body with the turn ids beside it', () => readEditApprovalAsk({ ...ask, threadId: 't', turnId: 'u' }), null],
  ])('%s', (_name, read, stray) => {
    if (stray === null) expect(read()).not.toBeNull();
    else expect(read).toThrow(`has a key its record does not name: ${stray}`);
  });

  it('reads each value of a map by the map\u2019s value schema, and tells the first that misses it or strays', () => {
    const span: PageSchema = { type: 'object', additionalProperties: false, properties: { at: { type: 'integer' } }, required: ['at'] };
    const schema: PageSchema = { type: 'object', additionalProperties: false, properties: { spans: { type: 'object', additionalProperties: span } }, required: ['spans'] };
    expect(fitsSchema({ spans: { a: { at: 1 }, b: { at: 2 } } }, schema)).toBe(true);
    expect(fitsSchema({ spans: {} }, schema)).toBe(true);
    expect(fitsSchema({ spans: { a: { at: 1 }, b: { at: '2' } } }, schema)).toBe(false);
    expect(missedShape({ spans: { a: { at: 1 }, b: {} } }, schema)).toBe('.spans.b lacks at');
    expect(unnamedKey({ spans: { a: { at: 1 }, b: { at: 2, to: 3 } } }, schema)).toBe('.spans.b.to');
    expect(fitsSchema({ keys: { openrouter: 'k', other: 3 } }, { type: 'object', properties: { keys: { type: 'object', additionalProperties: { type: 'string' } } } })).toBe(false);
  });

  it('takes a value of any shape of a union, and finds a stray key only where no shape it has names all its keys', () => {
    const stored: PageSchema = { type: 'object', additionalProperties: false, properties: { id: { type: 'string' }, title: { type: 'string' } }, required: ['id', 'title'] };
    const count: PageSchema = { type: 'object', additionalProperties: false, properties: { n: { type: 'integer' } }, required: ['n'] };
    const open: PageSchema = { type: 'object', additionalProperties: true, properties: { id: { type: 'string' } }, required: ['id'] };
    const closed: PageSchema = { anyOf: [stored, count] };
    expect(fitsSchema({ id: 't', title: 'A' }, closed)).toBe(true);
    expect(fitsSchema({ n: 2 }, closed)).toBe(true);
    expect(fitsSchema({ id: 't' }, closed)).toBe(false);
    expect(fitsSchema('t', { anyOf: [stored, { type: 'string' }] })).toBe(true);
    expect(unnamedKey({ id: 't', title: 'A', more: 1 }, closed)).toBe('.more');
    expect(unnamedKey({ id: 't', title: 'A', more: 1 }, { anyOf: [stored, open] })).toBeNull();
    expect(unnamedKey({ id: 't', title: 'A' }, { anyOf: [stored, open] })).toBeNull();
  });

  it('tells how a value misses each shape of a union it has none of, by the word that tells the shapes apart, at any depth', () => {
    const start: PageSchema = { type: 'object', additionalProperties: false, properties: { phase: { type: 'string', enum: ['start'] }, jobId: { type: 'string' } }, required: ['phase', 'jobId'] };
    const seal: PageSchema = { type: 'object', additionalProperties: false, properties: { phase: { type: 'string', enum: ['seal'] }, ok: { type: 'boolean' } }, required: ['phase', 'ok'] };
    const feed: PageSchema = { type: 'object', properties: { items: { type: 'array', items: { anyOf: [start, seal] } } }, required: ['items'] };
    expect(missedShape({ items: [{ phase: 'start', jobId: 'j' }, { phase: 'seal', ok: true }] }, feed)).toBeNull();
    expect(missedShape({ items: [{ phase: 'start', jobId: 'j' }, { phase: 'seal', ok: 'yes' }] }, feed)).toBe(
      '.items[1] fits none of its shapes: phase "start" (.items[1].phase is the text "seal", not one of "start"); phase "seal" (.items[1].ok is the text "yes", not a boolean)',
    );
    expect(missedShape({ items: [{ phase: 'pause' }] }, feed)).toBe(
      '.items[0] fits none of its shapes: phase "start" (.items[0].phase is the text "pause", not one of "start"); phase "seal" (.items[0].phase is the text "pause", not one of "seal")',
    );
    expect(missedShape({ items: {} }, feed)).toBe('.items is an object, not a list');
    expect(missedShape({}, feed)).toBe('the payload lacks items');
    // A union inside a record that holds itself tells each shape's miss where it is.
    const node: PageSchema = { $anchor: 'Step', type: 'object', properties: { name: { type: 'string' }, next: { anyOf: [{ $ref: '#Step' }, { type: 'string' }] } }, required: ['name'] };
    expect(missedShape({ name: 'a', next: { name: 'b', next: 'end' } }, node)).toBeNull();
    expect(missedShape({ name: 'a', next: { next: 'end' } }, node)).toBe('.next fits none of its shapes: Step (.next lacks name); string (.next is an object, not a string)');
  });

  it('tells an event\'s payload of none of its union\'s shapes by the event, and reads one of any shape', () => {
    const start: PageSchema = { type: 'object', additionalProperties: false, properties: { phase: { type: 'string', enum: ['start'] }, jobId: { type: 'string' } }, required: ['phase', 'jobId'] };
    const seal: PageSchema = { type: 'object', additionalProperties: false, properties: { phase: { type: 'string', enum: ['seal'] }, ok: { type: 'boolean' } }, required: ['phase', 'ok'] };
    const item: PageSchema = { anyOf: [start, seal] };
    expect(readRecord({ phase: 'seal', ok: true }, item, 'Item', 'vantor://item')).toEqual({ phase: 'seal', ok: true });
    expect(() => readRecord({ phase: 'seal' }, item, 'Item', 'vantor://item')).toThrow(
      'The core\'s "vantor://item" event has none of the shapes of its record Item: the payload fits none of its shapes: phase "start" (.phase is the text "seal", not one of "start"); phase "seal" (the payload lacks ok)',
    );
    expect(() => readRecord(7, item, 'Item')).toThrow('The core\'s Item has none of the shapes of its record Item: the payload fits none of its shapes: phase "start" (the payload is number 7, not an object)');
    // A record of one shape that the payload does not have reads as none here.
    expect(readRecord({ phase: 'seal', ok: 'yes' }, seal, 'Seal')).toBeNull();
  });

  it('finds a stray key in a list of records at the top', () => {
    const schema: PageSchema = { type: 'array', items: { type: 'object', additionalProperties: false, properties: { id: { type: 'string' } } } };
    expect(unnamedKey([{ id: 'a' }, { id: 'b', more: 1 }], schema)).toBe('[1].more');
    expect(unnamedKey([{ id: 'a' }], schema)).toBeNull();
  });
});

// A record that holds itself (a folder's node holds its children's nodes): its schema is written once under an
// anchor and referred to inside; the reader follows the reference at any depth a disk can hold.
describe('a record that holds itself', () => {
  const node: PageSchema = {
    $anchor: 'Node',
    type: 'object',
    additionalProperties: false,
    properties: { name: { type: 'string' }, children: { type: 'array', items: { $ref: '#Node' } } },
    required: ['name'],
  };
  const answer: PageSchema = { type: 'object', additionalProperties: false, properties: { tree: { type: 'array', items: node } }, required: ['tree'] };
  const chain = (depth: number, leaf: Record<string, unknown> = { name: 'leaf' }): Record<string, unknown> => {
    let at: Record<string, unknown> = leaf;
    for (let level = depth; level > 0; level -= 1) at = { name: `d${level}`, children: [at] };
    return at;
  };

  it.each<[string, unknown, boolean]>([
    ['a folder with files', { tree: [{ name: 'src', children: [{ name: 'a.ts', children: null }, { name: 'b.ts' }] }] }, true],
    ['a child that is no node', { tree: [{ name: 'src', children: [{ name: 3 }] }] }, false],
    ['a child without its name, deep down', { tree: [chain(40, { children: [] })] }, false],
    ['a tree as deep as a path can go', { tree: [chain(2048)] }, true],
    ['a tree far deeper than any disk holds', { tree: [chain(100_000)] }, true],
    ['a node of the wrong shape at the bottom of that', { tree: [chain(100_000, { name: 1 })] }, false],
  ])('%s', (_name, value, taken) => {
    expect(fitsSchema(value, answer)).toBe(taken);
  });

  it('tells the first key a node does not name, in the order the value holds them, at any depth', () => {
    expect(unnamedKey({ tree: [chain(3, { name: 'leaf', extra: 1 })] }, answer)).toBe('.tree[0].children[0].children[0].children[0].extra');
    expect(unnamedKey({ tree: [{ name: 'a', children: [{ name: 'b', early: 1 }], late: 2 }] }, answer)).toBe('.tree[0].children[0].early');
    expect(unnamedKey({ tree: [{ name: 'a', late: 2, children: [{ name: 'b', early: 1 }] }] }, answer)).toBe('.tree[0].late');
    expect(unnamedKey({ tree: [chain(100_000, { name: 'leaf', extra: 1 })] }, answer)).toMatch(/\.children\[0\]\.extra$/);
    expect(unnamedKey({ tree: [chain(100_000)] }, answer)).toBeNull();
  });

  it('takes a reference to nothing anchored as any value', () => {
    expect(fitsSchema({ name: 'a', children: [{ whatever: true }] }, { ...node, $anchor: undefined })).toBe(true);
  });
});
