// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { defaultModeFor, fileTypeOfPath, languageIdForPath } from '../../src/workspace/fileKinds';

describe('file kinds', () => {
  it.each([
    ['/src/Dockerfile', 'docker', 'code'],
    ['/deploy/app.Dockerfile', 'docker', 'unsupported'],
    ['/README.MD', 'markdown', 'markdown'],
    ['/docs/page.mdx', 'markdown', 'markdown'],
    ['/site/index.HTM', 'html', 'html'],
    ['/a.mjs', 'javascript', 'code'],
    ['/a.tsx', 'tsx', 'code'],
    ['/style.sass', 'scss', 'code'],
    ['/run.zsh', 'bash', 'code'],
    ['/Cargo.toml', 'toml', 'code'],
    ['/fix.patch', 'diff', 'code'],
    ['/.env', 'text', 'code'],
    ['/Makefile', 'text', 'unsupported'],
    ['/photo.png', 'text', 'unsupported'],
  ])('%s is %s and a %s file', (path, language, type) => {
    expect(languageIdForPath(path)).toBe(language);
    expect(fileTypeOfPath(path)).toBe(type);
  });

  it.each([
    ['code', 'preview'],
    ['markdown', 'preview'],
    ['html', 'preview'],
    ['unsupported', 'edit'],
  ] as const)('a %s tab starts in %s mode', (type, mode) => {
    expect(defaultModeFor(type)).toBe(mode);
  });
});
