// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { workingCopyName } from '../../../src/workspace/browser/copyName';
import { exclusionsFor } from '../../../src/workspace/browser/exclusions';
import { normalizeEnvKey, githubTokenOf, withCredential } from '../../../src/workspace/browser/sessionCredentials';

/** The reference hash: Java's String.hashCode, absolute value in base 36. */
function javaHash(text: string): string {
  let h = 0;
  for (const unit of Array.from({ length: text.length }, (_, i) => text.charCodeAt(i))) h = (h * 31 + unit) % 2 ** 32;
  const signed = h >= 2 ** 31 ? h - 2 ** 32 : h;
  return Math.abs(signed).toString(36);
}

describe('the working copy name', () => {
  it.each([
    ['My App (beta)', 'vantor-My-App--beta--'],
    ['plain_name-1', 'vantor-plain_name-1-'],
    ['ä/b', 'vantor---b-'],
    ['a'.repeat(40), `vantor-${'a'.repeat(32)}-`],
  ])('%s', (name, prefix) => {
    expect(workingCopyName(name)).toBe(`${prefix}${javaHash(name)}`);
  });

  it('tells apart names that clean to the same text', () => {
    expect(workingCopyName('a b')).not.toBe(workingCopyName('a-b'));
  });
});

describe('what the copy leaves out', () => {
  it.each([
    ['/src/a.ts', 'file', false],
    ['/node_modules', 'directory', true],
    ['/pkg/node_modules/x.js', 'file', true],
    ['/.git', 'directory', true],
    ['/src/.DS_Store', 'file', true],
    ['/dist', 'directory', true],
    ['/dist/app.js', 'file', true],
    ['/logs/today.log', 'file', true],
    ['/keep.log', 'file', false],
    ['/.WorkspaceBrain', 'directory', false],
    ['/.WorkspaceBrain/skills/deploy.md', 'file', false],
    ['/.WorkspaceBrain/memories', 'directory', false],
    ['/.WorkspaceBrain/workspace-history.sqlite', 'file', true],
    ['/.WorkspaceBrain/debug', 'directory', true],
  ] as const)('%s (%s) left out: %s', async (path, kind, excluded) => {
    // The folder's own rules name the brain too, as a commit leaves them: the brain stays.
    const exclusions = await exclusionsFor('dist\n*.log\n!keep.log\n.WorkspaceBrain\n');
    expect(exclusions.isExcluded(path, kind)).toBe(excluded);
  });

  it('without a .gitignore leaves out only the fixed names', async () => {
    const exclusions = await exclusionsFor(null);
    expect(exclusions.isExcluded('/dist', 'directory')).toBe(false);
    expect(exclusions.isExcluded('/node_modules', 'directory')).toBe(true);
  });
});

describe('browser session credentials', () => {
  it.each([
    ['github_token', 'GITHUB_TOKEN'],
    [' my-api.key ', 'MY_API_KEY'],
    ['a--b  c', 'A_B_C'],
  ])('%s is kept as %s', (key, normalized) => {
    expect(normalizeEnvKey(key)).toBe(normalized);
    expect(withCredential({}, key, '  secret  ')).toEqual({ [normalized]: 'secret' });
  });

  it('an empty value forgets the key; GH_TOKEN stands in for GITHUB_TOKEN', () => {
    expect(withCredential({ GH_TOKEN: 'x' }, 'gh_token', ' ')).toEqual({});
    expect(githubTokenOf({ GH_TOKEN: 'gh' })).toBe('gh');
    expect(githubTokenOf({ GH_TOKEN: 'gh', GITHUB_TOKEN: 'main' })).toBe('main');
    expect(() => withCredential({}, ' ', 'v')).toThrow('An environment key is required.');
  });
});
