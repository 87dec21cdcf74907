// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { applyEdit, isTreatedAsNew, lineCount, type AppliedEdit, type EditRequest } from '../../../src/workspace/edit/editEngine';
import { fenceLanguageOf } from '../../../src/workspace/edit/editMessages';

const request = (over: Partial<EditRequest>): EditRequest => ({
  path: '/src/a.ts',
  existed: true,
  originalContent: '',
  searchText: '',
  replaceText: '',
  backendLabel: 'Browser Mode',
  ...over,
});

function appliedEdit(over: Partial<EditRequest>): AppliedEdit {
  const outcome = applyEdit(request(over));
  if (!outcome.applied) throw new Error(`expected an applied edit, got: ${outcome.message}`);
  return outcome;
}

const numbered = (count: number, from = 1) => Array.from({ length: count }, (_, i) => `line ${from + i}`).join('\n');

describe('separators of append and prepend', () => {
  it.each([
    ['/s.css', 'a {}\n', 'b {}', 'append', 'a {}\n\nb {}', 3],
    ['/s.scss', 'a {}', 'b {}', 'append', 'a {}\n\nb {}', 3],
    ['/s.css', 'a {}\n\n', 'b {}', 'append', 'a {}\n\nb {}', 3],
    ['/s.css', 'b {}\n', 'a {}', 'prepend', 'a {}\n\nb {}\n', 1],
    ['/s.css', 'b {}', 'a {}\n', 'prepend', 'a {}\n\nb {}', 1],
    ['/a.ts', 'x;\n', 'y;', 'append', 'x;\ny;', 2],
    ['/a.ts', 'x;', 'y;', 'append', 'x;\ny;', 2],
    ['/a.ts', 'x;', 'y;', 'prepend', 'y;\nx;', 1],
    ['/a.ts', '', 'y;', 'append', 'y;', 1],
    ['/a.ts', 'x;', '', 'append', 'x;', 1],
  ])('%s %j + %j (%s) gives %j, block from line %i', (path, original, replaceText, mode, content, newStart) => {
    const outcome = appliedEdit({ path, originalContent: original, replaceText, mode });
    expect(outcome.newContent).toBe(content);
    expect(outcome.editRange?.newStart).toBe(newStart);
  });

  it('append and prepend ranges: old range empty at the end or the start, delta in lines', () => {
    expect(appliedEdit({ originalContent: 'a\nb', replaceText: 'c\nd', mode: 'append' }).editRange).toEqual({
      mode: 'append',
      oldStart: 3,
      oldEnd: 2,
      newStart: 3,
      newEnd: 4,
      lineDelta: 2,
    });
    expect(appliedEdit({ originalContent: 'a\nb', replaceText: 'z', mode: 'prepend' }).editRange).toEqual({
      mode: 'prepend',
      oldStart: 1,
      oldEnd: 0,
      newStart: 1,
      newEnd: 1,
      lineDelta: 1,
    });
  });
});

describe('anchored edits', () => {
  const original = 'one\ntwo\nthree\nfour';

  it.each([
    ['replace', 'two', 'TWO', 'one\nTWO\nthree\nfour', { oldStart: 2, oldEnd: 2, newStart: 2, newEnd: 2 }, 'EDIT_APPLIED'],
    ['insert_before', 'three', 'x\n', 'one\ntwo\nx\nthree\nfour', { oldStart: 3, oldEnd: 2, newStart: 3, newEnd: 4 }, 'TEXT_INSERTED'],
    ['insert_after', 'two', '\nx', 'one\ntwo\nx\nthree\nfour', { oldStart: 3, oldEnd: 2, newStart: 2, newEnd: 3 }, 'TEXT_INSERTED'],
    ['something_else', 'two\nthree', 'mid', 'one\nmid\nfour', { oldStart: 2, oldEnd: 3, newStart: 2, newEnd: 2 }, 'EDIT_APPLIED'],
  ])('%s at %j', (mode, searchText, replaceText, content, range, actionLine) => {
    const outcome = appliedEdit({ originalContent: original, searchText, replaceText, mode });
    expect(outcome.newContent).toBe(content);
    expect(outcome.editRange).toMatchObject(range);
    expect(outcome.message.split('\n')[0]).toBe(`${actionLine} path=/src/a.ts`);
    expect(outcome.oldLineCount).toBe(4);
    expect(outcome.newLineCount).toBe(lineCount(content));
  });

  it('finds an anchor given inside a fenced block when the fence markers are not in the file', () => {
    const outcome = appliedEdit({
      originalContent: 'const a = 1;\nconst b = 2;\n',
      searchText: 'Replace this:\n```ts\nconst b = 2;\n```',
      replaceText: 'const b = 3;\n',
    });
    expect(outcome.newContent).toBe('const a = 1;\nconst b = 3;\n');
  });

  it('turns carriage-return line feeds into line feeds in the file, the anchor and the replacement', () => {
    const outcome = appliedEdit({ originalContent: 'a\r\nb\r\nc', searchText: 'a\r\nb', replaceText: 'x\r\ny' });
    expect(outcome.newContent).toBe('x\ny\nc');
  });

  it('an anchor that occurs twice writes nothing and shows both matches with context', () => {
    const outcome = applyEdit(request({ originalContent: 'a\nb\nfoo\nc\nd\ne\nf\nfoo', searchText: 'foo', replaceText: 'bar' }));
    expect(outcome).toEqual({
      applied: false,
      message: [
        'No edit applied to /src/a.ts.',
        'Reason: Exact anchored block matched 2 locations. Browser Mode did not write.',
        '',
        'Match 1:',
        'a',
        'b',
        'foo',
        'c',
        'd',
        '...',
        'Match 2:',
        '...',
        'e',
        'f',
        'foo',
        '',
        'Inspect the smallest current block that uniquely identifies the intended edit location.',
      ].join('\n'),
    });
  });

  it('shows five matches and counts the rest', () => {
    const outcome = applyEdit(request({ originalContent: Array(7).fill('x').join('\n\n\n\n\n\n'), searchText: 'x' }));
    expect(outcome.applied).toBe(false);
    expect(outcome.message).toContain('matched 7 locations. Browser Mode did not write.');
    expect(outcome.message).toContain('Match 5:');
    expect(outcome.message).not.toContain('Match 6:');
    expect(outcome.message).toContain('... 2 more matches omitted.');
  });

  it('a candidate found once wins over the search text found several times', () => {
    const outcome = appliedEdit({ originalContent: 'x\ny\nx', searchText: 'x\n```\nx\ny\n```', replaceText: 'z\n' });
    expect(outcome.newContent).toBe('z\nx');
  });

  it('throws when no candidate occurs in the file', () => {
    expect(() => applyEdit(request({ originalContent: 'abc', searchText: 'zzz' }))).toThrow(
      'Edit anchor not found in live file content for /src/a.ts.',
    );
  });
});

describe('edits without an anchor', () => {
  it('an empty search text in mode "replace" on a new file creates it with the replacement', () => {
    const outcome = appliedEdit({ existed: false, replaceText: 'hello\n' });
    expect(outcome.newContent).toBe('hello\n');
    expect(outcome.editRange).toBeUndefined();
    expect(outcome.message).toBe('FILE_CREATED path=/src/a.ts\n\nVerified post-edit block:\n\n```ts\nhello\n\n```');
  });

  it('refuses to overwrite a file with content when no anchor was given', () => {
    const outcome = applyEdit(request({ originalContent: numbered(13), replaceText: '', mode: 'insert_after' }));
    expect(outcome).toEqual({
      applied: false,
      message: [
        'No edit applied to /src/a.ts.',
        'Reason: No edit anchor was provided for mode "insert_after". Browser Mode did not write.',
        '',
        'Existing file preview:',
        numbered(12),
        '...',
        '',
        'Replacement preview:',
        '(empty)',
      ].join('\n'),
    });
  });

  it.each([
    [true, ' \n', '  ', false, 'Reason: Empty replacement for hollow file "/src/a.ts". Workspace did not write.'],
    [true, ' \n', 'new', true, 'FILE_REPLACED path=/src/a.ts'],
    [false, '', '', true, 'FILE_CREATED path=/src/a.ts'],
  ])('existed %s, original %j, replacement %j: applied %s', (existed, originalContent, replaceText, isApplied, line) => {
    const outcome = applyEdit(request({ existed, originalContent, replaceText, backendLabel: undefined }));
    expect(outcome.applied).toBe(isApplied);
    expect(outcome.message).toContain(line);
  });

  it('replace_file (or the flag) writes the replacement whole', () => {
    expect(appliedEdit({ originalContent: 'old', searchText: 'nowhere', replaceText: 'new', mode: 'replace_file' }).message).toBe(
      'FILE_REPLACED path=/src/a.ts\n\nVerified post-edit block:\n\n```ts\nnew\n```',
    );
    const created = appliedEdit({ existed: false, replaceText: '', replaceFileEntirely: true, mode: 'append' });
    expect(created.message).toBe('FILE_CREATED path=/src/a.ts\n\nVerified post-edit block:\n\n(replacement block is empty)');
  });
});

describe('edit messages', () => {
  it('shows the new block with four lines of context on each side', () => {
    const outcome = appliedEdit({ path: '/notes.txt', originalContent: numbered(20), searchText: 'line 10', replaceText: 'TEN' });
    expect(outcome.message).toBe(
      `EDIT_APPLIED path=/notes.txt\n\nVerified post-edit block:\n\n\`\`\`\n${numbered(4, 6)}\nTEN\n${numbered(4, 11)}\n\`\`\``,
    );
  });

  it('cuts a block over 12,000 characters to its first 80 and last 40 lines', () => {
    const long = Array.from({ length: 300 }, (_, i) => `${i + 1}`.padEnd(60, '.')).join('\n');
    const lines = appliedEdit({ existed: false, replaceText: long, mode: 'replace_file' }).message.split('\n');
    const fenced = lines.slice(lines.indexOf('```ts') + 1, -1);
    expect(fenced).toHaveLength(123);
    expect(fenced.slice(79, 84).map((line) => line.slice(0, 3))).toEqual(['80.', '...', '[re', '...', '261']);
    expect(fenced[81]).toBe('[replacement block continues; large block truncated in tool result]');
  });

  it('keeps a long block of few lines whole', () => {
    const wide = ['a'.repeat(13_000), 'b'].join('\n');
    expect(appliedEdit({ existed: false, replaceText: wide, mode: 'replace_file' }).message).toContain(`\n${wide}\n`);
  });

  it.each([
    ['/a.JS', 'js'],
    ['/x/y.h', 'c'],
    ['/x/y.hpp', 'cpp'],
    ['/App.svelte', 'svelte'],
    ['/Makefile', ''],
    ['/.env', ''],
    ['/notes.txt', ''],
  ])('fence language of %s is %j', (path, tag) => {
    expect(fenceLanguageOf(path)).toBe(tag);
  });
});

describe('requests treated as new', () => {
  type NewCase = [Parameters<typeof isTreatedAsNew>[0], boolean];
  it.each<NewCase>([
    [{ mode: 'new_file', searchText: 'x' }, true],
    [{ mode: 'replace', searchText: '' }, true],
    [{ mode: 'bogus', searchText: '' }, true],
    [{ mode: 'replace', searchText: 'x' }, false],
    ...['append', 'prepend', 'insert_before', 'insert_after', 'replace_file'].map((mode): NewCase => [{ mode, searchText: '' }, false]),
    [{ mode: 'replace', searchText: '', replaceFileEntirely: true }, false],
  ])('%j: %s', (over, expected) => {
    expect(isTreatedAsNew(over)).toBe(expected);
  });
});
