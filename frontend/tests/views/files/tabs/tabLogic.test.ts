// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { LARGE_FILE_NOTICE, PLAIN_TEXT_NOTICE, countLinesUpTo, highlightPlan, lineNumbersText } from '../../../../src/views/files/tabs/codeText';
import { contentAsText, diffCounts, headerText, matchLines, splitLines, type DiffEntry } from '../../../../src/views/files/tabs/lineMatcher';
import { externalAddress, tabButtons, tabTitle, typeLabel } from '../../../../src/views/files/tabs/tabLabels';
import type { FileTab } from '../../../../src/workspace/types';

const render = (entries: DiffEntry[]) =>
  entries.map((e) => (e.kind === 'header' ? headerText(e) : e.kind === 'added' ? `+${e.newLine} ${e.text}` : e.kind === 'removed' ? `-${e.oldLine} ${e.text}` : ` ${e.oldLine}/${e.newLine} ${e.text}`));

describe('the line matcher', () => {
  it('pairs lines greedily in order', () => {
    expect(render(matchLines(['a', 'b', 'c'], ['c', 'a', 'b']))).toEqual(['@@ -1,0 +1,1 @@', '+1 c', ' 1/2 a', ' 2/3 b', '@@ -3,1 +4,0 @@', '-3 c']);
  });

  it('lists every line of a file with one changed line', () => {
    const entries = matchLines(['one', 'two', 'three'], ['one', 'TWO', 'three']);
    expect(render(entries)).toEqual([' 1/1 one', '@@ -2,1 +2,1 @@', '-2 two', '+2 TWO', ' 3/3 three']);
    expect(diffCounts(entries)).toEqual({ added: 1, removed: 1 });
  });

  it.each([
    ['', []],
    ['a\n', ['a']],
    ['a\r\nb', ['a', 'b']],
    ['a\n\n', ['a', '']],
  ])('splits %j into %j', (text, lines) => {
    expect(splitLines(text)).toEqual(lines);
  });

  it.each([
    ['text', 'text'],
    [undefined, ''],
    [new TextEncoder().encode('bytes'), 'bytes'],
    [{ body: 'b' }, 'b'],
    [42, null],
  ])('reads %j as text %j', (value, expected) => {
    expect(contentAsText(value)).toBe(expected);
  });
});

describe('the code view plan', () => {
  const lines = (n: number) => Array.from({ length: n }, (_, i) => `line ${i}`).join('\n');
  it.each([
    ['a 4,000-line file', lines(4000), 'typescript', { highlight: true, notice: null }],
    ['a 4,001-line file', lines(4001), 'typescript', { highlight: false, notice: LARGE_FILE_NOTICE }],
    ['a text file', 'hello', 'text', { highlight: false, notice: PLAIN_TEXT_NOTICE }],
    ['a file past 180,000 characters', 'x'.repeat(180_001), 'json', { highlight: false, notice: LARGE_FILE_NOTICE }],
  ])('%s', (_case, content, language, plan) => {
    expect(highlightPlan(content, language)).toEqual(plan);
  });

  it('stops counting at the limit', () => {
    expect(countLinesUpTo('\n'.repeat(10_000), 4001)).toBe(4001);
  });
});

describe('the code view line numbers', () => {
  it.each([
    ['', '1'],
    ['one', '1'],
    ['one\n', '1'],
    ['one\ntwo', '1\n2'],
    ['one\ntwo\n', '1\n2'],
    ['one\n\n', '1\n2'],
    ['\n', '1'],
  ])('numbers %j as %j', (content, numbers) => {
    expect(lineNumbersText(content)).toBe(numbers);
  });
});

describe('tab labels and buttons', () => {
  const tab = (extra: Partial<FileTab>): FileTab => ({
    path: '/a.ts',
    name: 'a.ts',
    fileType: 'code',
    languageId: 'typescript',
    mode: 'preview',
    content: '',
    originalContent: '',
    isDirty: false,
    isEditable: true,
    isLoading: false,
    loadError: null,
    ...extra,
  });

  it.each([
    [{}, 'typescript', ['copy', 'edit']],
    [{ mode: 'edit' }, 'typescript', ['copy', 'view', 'save']],
    [{ mode: 'diff' }, 'Diff', ['copy', 'edit']],
    [{ fileType: 'markdown', mode: 'preview' }, 'Markdown', ['copy', 'edit']],
    [{ fileType: 'markdown', mode: 'edit' }, 'Markdown', ['copy', 'save']],
    [{ fileType: 'html', mode: 'preview' }, 'HTML', ['copy', 'edit', 'view-html']],
    [{ fileType: 'html', mode: 'rendered' }, 'Rendered HTML', ['copy', 'edit', 'code']],
    [{ fileType: 'unsupported', mode: 'edit', isEditable: false }, 'Unsupported', []],
    [{ isLoading: true }, 'typescript', []],
    [{ loadError: 'Could not read file.' }, 'typescript', []],
  ] as const)('%j reads %s and offers %j', (extra, label, buttons) => {
    const value = tab(extra as Partial<FileTab>);
    expect(typeLabel(value)).toBe(label);
    expect(tabButtons(value)).toEqual(buttons);
  });

  it('names a tab by its name, its path or "Untitled"', () => {
    expect([tabTitle({ name: 'x', path: '/y' }), tabTitle({ name: '', path: '/d/y.md' }), tabTitle({ name: '', path: '/' })]).toEqual(['x', 'y.md', 'Untitled']);
  });

  it.each([
    ['https://example.com/a', 'https://example.com/a'],
    ['http://example.com', 'http://example.com/'],
    ['mailto:me@example.com', 'mailto:me@example.com'],
    ['javascript:alert(1)', null],
    ['file:///etc/passwd', null],
    ['docs/other.md', null],
    ['', null],
  ])('link %s opens as %s', (href, expected) => {
    expect(externalAddress(href)).toBe(expected);
  });
});
