import { describe, expect, it } from 'vitest';

import { isImagePath, isWorkspacePathText, platformKind, platformOfPage, revealLabel } from '../../../src/workspace/tools/chatPaths';

describe('workspace paths in inline code', () => {
  it.each([
    ['src/app.ts', true],
    ['src/app.ts:12', true],
    ['src/app.ts:12-30', true],
    ['src/app.ts:12:4', true],
    ['/etc/hosts', true],
    ['./run.sh', true],
    ['../lib', true],
    ['C:\\work\\a.cs', true],
    ['docs/Makefile', true],
    ['README.md', true],
    ['notes.docx', false],
    ['npm run dev', false],
    ['https://x.dev/a.ts', false],
    ['fn(a)', false],
    ['a=b/c', false],
    ['', false],
    ['x'.repeat(513), false],
  ])('%j is a path: %s', (code, path) => {
    expect(isWorkspacePathText(code)).toBe(path);
  });

  it.each([
    ['a/logo.PNG', true],
    ['a/b.svg', true],
    ['a/b.gif', false],
  ])('%j is an image: %s', (path, image) => expect(isImagePath(path)).toBe(image));
});

describe('platform names', () => {
  it.each([
    ['darwin', 'macos', 'Reveal in Finder'],
    ['macOS', 'macos', 'Reveal in Finder'],
    ['win32', 'windows', 'Reveal in File Explorer'],
    ['windows', 'windows', 'Reveal in File Explorer'],
    ['linux', 'linux', 'Show in File Manager'],
    ['freebsd', 'other', 'Reveal in File Manager'],
    [null, 'other', 'Reveal in File Manager'],
  ])('%j is %j and reveals with %j', (platform, kind, label) => {
    expect(platformKind(platform)).toBe(kind);
    expect(revealLabel(platform)).toBe(label);
  });

  it('falls back to the platform class on the root element', () => {
    const root = document.createElement('html');
    root.className = 'flexoki native-desktop native-platform-linux';
    expect(platformOfPage(null, root)).toBe('linux');
    expect(platformOfPage('windows', root)).toBe('windows');
  });
});
