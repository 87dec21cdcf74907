// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { isAbsolutePath, projectNameOf, sameRoot, toWorkspacePath, windowTitleFor } from '../../src/workspace/paths';

describe('workspace paths', () => {
  it.each([
    ['/home/u/atlas', 'atlas'],
    ['/home/u/atlas/', 'atlas'],
    ['C:\\Users\\u\\atlas\\', 'atlas'],
    ['C:\\', 'C:'],
    ['/', 'Local Desktop'],
    ['', 'Local Desktop'],
  ])('the project name of %j is %j', (folder, name) => {
    expect(projectNameOf(folder)).toBe(name);
  });

  it.each([
    ['/srv/a', '/srv/a/', true],
    ['/Srv/A', '/srv/a', true],
    [' C:\\Work\\x\\ ', 'c:/work/x', true],
    ['/srv/a', '/srv/ab', false],
    ['', '', false],
    ['/', '/', false],
  ])('%j and %j are the same root: %s', (a, b, same) => {
    expect(sameRoot(a, b)).toBe(same);
  });

  it.each([
    ['src/app.ts', '/src/app.ts'],
    ['/src/app.ts', '/src/app.ts'],
    ['src\\app.ts', '/src/app.ts'],
  ])('%j as a workspace path is %j', (path, expected) => {
    expect(toWorkspacePath(path)).toBe(expected);
  });

  it.each([
    ['/srv/www/site', true],
    ['/opt/tools', true],
    ['/mnt/data/x', true],
    ['/home/u', true],
    ['C:/Users/u', true],
    ['D:\\work', true],
    ['src/app.ts', false],
    ['./src', false],
    ['C:relative', false],
  ])('%j is absolute: %s', (path, absolute) => {
    expect(isAbsolutePath(path)).toBe(absolute);
  });

  it.each([
    ['atlas', 'Quorvex — atlas'],
    ['', 'Quorvex'],
    ['Open Workspace...', 'Quorvex'],
  ])('the window title for %j is %j', (name, title) => {
    expect(windowTitleFor(name)).toBe(title);
  });
});
