// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { parsePipeline, splitCommandList } from '../../../src/workspace/browser/commandLine';
import { resolveCommandPath } from '../../../src/workspace/browser/commandTools';
import { githubRepoOf } from '../../../src/workspace/browser/githubRepo';
import { globToRegExp, searchRegExp } from '../../../src/workspace/browser/textMatching';

describe('splitting a command line', () => {
  it.each([
    ['ls', [['ls', null]]],
    ['npm install && ls', [['npm install', null], ['ls', '&&']]],
    ['a; b && c', [['a', null], ['b', ';'], ['c', '&&']]],
    ['echo "a; b && c"', [['echo "a; b && c"', null]]],
    ["echo 'x;y' ; pwd", [["echo 'x;y'", null], ['pwd', ';']]],
    ['echo a\\;b; pwd', [['echo a\\;b', null], ['pwd', ';']]],
    ['echo "say \\"hi; there\\""; ls', [['echo "say \\"hi; there\\""', null], ['ls', ';']]],
    [';; ls ;', [['ls', null]]],
    ['a || b', [['a', null], ['b', '||']]],
    ['a && b || c; d', [['a', null], ['b', '&&'], ['c', '||'], ['d', ';']]],
    ['echo "a || b"', [['echo "a || b"', null]]],
    ['ls | wc', [['ls | wc', null]]],
  ])('%s', (line, parts) => {
    expect(splitCommandList(line).map((part) => [part.text, part.after])).toEqual(parts);
  });
});

describe('one command', () => {
  const texts = (stages: { text: string }[][]) => stages.map((stage) => stage.map((word) => word.text));
  it.each([
    ['echo hello > notes.txt', [['echo', 'hello']], { append: false, target: 'notes.txt' }, false],
    ['printf "a b" >>"my file.txt"', [['printf', 'a b']], { append: true, target: 'my file.txt' }, false],
    ["echo 'it''s' \"q\\\"x\" a\\ b", [['echo', 'its', 'q"x', 'a b']], null, false],
    ['echo "a > b"', [['echo', 'a > b']], null, false],
    ['ls src 2>/dev/null', [['ls', 'src']], null, false],
    ['grep x a 2>&1', [['grep', 'x', 'a']], null, false],
    ['cat a | head', [['cat', 'a'], ['head']], null, false],
    ['cat a | grep -v x | wc -l > n.txt', [['cat', 'a'], ['grep', '-v', 'x'], ['wc', '-l']], { append: false, target: 'n.txt' }, false],
    ['echo "a | b" | cat', [['echo', 'a | b'], ['cat']], null, false],
    ['cat a > b | wc', [['cat', 'a', 'wc']], { append: false, target: 'b' }, true],
    ['| grep x', [[], ['grep', 'x']], null, true],
    ['ls |', [['ls'], []], null, true],
    ['a || b', [['a', 'b']], null, true],
    ['sort < a', [['sort', 'a']], null, true],
    ['ls 2> errors.txt', [['ls', 'errors.txt']], null, true],
  ])('%s', (text, stages, redirect, unsupported) => {
    const pipeline = parsePipeline(text);
    expect({ stages: texts(pipeline.stages), redirect: pipeline.redirect, unsupported: pipeline.unsupported }).toEqual({ stages, redirect, unsupported });
  });

  it.each([
    ['echo $HOME/x ${PWD}', ['echo', '/home/x', '/src']],
    ['echo "$HOME" \'$HOME\' \\$HOME', ['echo', '/home', '$HOME', '$HOME']],
    ['echo $UNSET a "$UNSET"', ['echo', 'a', '']],
    ['cd ~ ~/x a~', ['cd', '/home', '/home/x', 'a~']],
  ])('%s: variables put in as a shell does', (text, words) => {
    expect(parsePipeline(text, { HOME: '/home', PWD: '/src' }).stages[0].map((word) => word.text)).toEqual(words);
  });

  it.each([
    ['wc -l inventory/*.py', [null, null, 'inventory/*.py']],
    ["find . -name '*.py'", [null, null, null, null]],
    ['ls "src"/*.ts', [null, 'src/*.ts']],
    ['ls src/\\*.ts "a*"b?', [null, null, 'a\\*b?']],
    ['cat [ab].md', [null, '[ab].md']],
  ])('%s: the words a shell would expand', (text, globs) => {
    expect(parsePipeline(text).stages[0].map((word) => word.glob)).toEqual(globs);
  });
});

describe('command paths', () => {
  it.each([
    ['src/app.ts', '/src/app.ts'],
    ['./src/../lib/', '/lib'],
    ['/a//b/./c', '/a/b/c'],
    ['.', '/'],
    ['a/b/../../c', '/c'],
  ])('%s is %s', (path, resolved) => expect(resolveCommandPath(path)).toBe(resolved));

  it.each(['..', '../etc/passwd', '/../x', 'a/../../b', '..\\secret'])('%s cannot leave the root', (path) => {
    expect(() => resolveCommandPath(path)).toThrow(`Path cannot escape the workspace: "${path}".`);
  });
});

describe('GitHub repositories in a command', () => {
  it.each([
    [['https://github.com/acme/site'], 'https://github.com/acme/site'],
    [['https://github.com/acme/site.git'], 'https://github.com/acme/site'],
    [['http://www.github.com/acme/site/'], 'https://github.com/acme/site'],
    [['https://github.com/acme/site/tree/main/src'], 'https://github.com/acme/site'],
    [['git@github.com:acme/site.git'], 'https://github.com/acme/site'],
    [['ssh://git@github.com/acme/site.git'], 'https://github.com/acme/site'],
    [['github.com/acme/site'], 'https://github.com/acme/site'],
    [['acme/site'], 'https://github.com/acme/site'],
    [['acme/site.git'], 'https://github.com/acme/site'],
    [['dest', 'https://github.com/acme/site'], 'https://github.com/acme/site'],
    [['https://gitlab.com/acme/site'], null],
    [['site'], null],
    [['a/b/c'], null],
    [['../site'], null],
  ])('%j', (words, repo) => expect(githubRepoOf(words)).toBe(repo));
});

describe('patterns', () => {
  it.each([
    ['*.ts', 'app.ts', true],
    ['*.ts', 'app.tsx', false],
    ['?.md', 'a.md', true],
    ['[ab]*.js', 'b1.js', true],
    ['[!ab]*.js', 'b1.js', false],
    ['a.b', 'axb', false],
  ])('glob %s on %s', (glob, name, hit) => expect(globToRegExp(glob).test(name)).toBe(hit));

  it.each([
    [{ pattern: 'foo\\|bar', basic: true }, 'a bar', true],
    [{ pattern: 'foo|bar', basic: true }, 'a bar', false],
    [{ pattern: 'foo|bar', basic: true }, 'foo|bar', true],
    [{ pattern: 'foo|bar', basic: false }, 'a bar', true],
    [{ pattern: 'a.c', fixed: true }, 'abc', false],
    [{ pattern: 'FOO', ignoreCase: true }, 'foo', true],
    [{ pattern: 'FOO' }, 'foo', false],
    [{ pattern: 'id', wholeWord: true }, 'userid', false],
    [{ pattern: 'id', wholeWord: true }, 'an id here', true],
  ])('%j on %s', (options, line, hit) => {
    const expression = { fixed: false, basic: false, ignoreCase: false, wholeWord: false, ...options };
    expect(searchRegExp(expression).test(line)).toBe(hit);
  });

  it('an invalid expression fails with its reason', () => {
    expect(() => searchRegExp({ pattern: 'a(', fixed: false, basic: false, ignoreCase: false, wholeWord: false })).toThrow(/Invalid search pattern "a\("/);
  });
});
