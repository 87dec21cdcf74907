// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { rewriteWorkspacePaths } from '../../../src/workspace/tools/commandPaths';
import { readLaneBinding } from '../../../src/lanes/laneBindings';
import { FILE_NOT_FOUND, noFolderBind, resolveBoundPath, THREAD_ID_REQUIRED } from '../../../src/workspace/tools/resolvePath';

const binding = readLaneBinding('c1', {
  main: { folder: '/srv/www/site' },
  attached: [{ folder: '/srv/www/site/vendor/lib', isWritable: true }, { folder: '/opt/shared/' }, { folder: '' }],
});

describe('resolving a path through the chat binding', () => {
  it('reads the binding: the main folder writable unless said otherwise, attached read-only unless said', () => {
    expect(binding).toEqual({
      chatId: 'c1',
      main: { folder: '/srv/www/site', isWritable: true },
      attached: [
        { folder: '/srv/www/site/vendor/lib', isWritable: true },
        { folder: '/opt/shared/', isWritable: false },
      ],
    });
  });

  it.each([
    ['src/app.ts', '/srv/www/site', '/src/app.ts', '/srv/www/site/src/app.ts'],
    ['./src/app.ts', '/srv/www/site', '/src/app.ts', '/srv/www/site/src/app.ts'],
    ['.', '/srv/www/site', '/', '/srv/www/site'],
    ['/srv/www/site/src/app.ts', '/srv/www/site', '/src/app.ts', '/srv/www/site/src/app.ts'],
    ['/srv/www/site', '/srv/www/site', '/', '/srv/www/site'],
    // The longest bound folder wins even when the main folder is a prefix of it.
    ['/srv/www/site/vendor/lib/x.js', '/srv/www/site/vendor/lib', '/x.js', '/srv/www/site/vendor/lib/x.js'],
    ['/opt/shared/notes.md', '/opt/shared/', '/notes.md', '/opt/shared/notes.md'],
    ['\\srv\\www\\site\\README.md', '/srv/www/site', '/README.md', '/srv/www/site/README.md'],
  ])('%j lies in %j as %j (%j)', (path, root, workspacePath, desktopPath) => {
    expect(resolveBoundPath(binding, 'c1', path)).toMatchObject({ root, workspacePath, desktopPath });
  });

  it.each([
    ['/etc/hosts', 'Path cannot escape the workspace: "/etc/hosts".'],
    ['/srv/www/sitex/a', 'Path cannot escape the workspace: "/srv/www/sitex/a".'],
    ['/mnt/data/a', 'Path cannot escape the workspace: "/mnt/data/a".'],
    ['_debugauto/x', FILE_NOT_FOUND],
  ])('refuses %j', (path, message) => {
    expect(() => resolveBoundPath(binding, 'c1', path)).toThrow(message);
  });

  it('a chat without a folder is refused by name', () => {
    expect(() => resolveBoundPath(null, 'c9', 'a')).toThrow(noFolderBind('c9'));
    expect(noFolderBind('c9')).toBe('Chat `c9` has no folder bind. Bind the chat before tool I/O.');
    expect(THREAD_ID_REQUIRED).toBe('Tool I/O requires threadId (chat lane bind).');
  });
});

describe('workspace paths in a command line', () => {
  const top = ['src', 'docs'];
  it.each([
    ['cat /src/index.ts', 'cat ./src/index.ts'],
    ['ls /tmp', 'ls /tmp'],
    ['cat /etc/hosts', 'cat /etc/hosts'],
    ['cat /other/x', 'cat /other/x'],
    ['cat /srv/www/site/src/a.ts', 'cat /srv/www/site/src/a.ts'],
    ['cat "/src/my file.ts"', 'cat "./src/my file.ts"'],
    ['grep -r x --include=/src/a', 'grep -r x --include=/src/a'],
    ['ls /', 'ls .'],
    ['cp /src/a.ts /docs/a.ts', 'cp ./src/a.ts ./docs/a.ts'],
  ])('%j runs as %j', (command, expected) => {
    expect(rewriteWorkspacePaths(command, '/srv/www/site', top)).toBe(expected);
  });

  it('without a folder and top-level names the command stays', () => {
    expect(rewriteWorkspacePaths('cat /src/a', '', [])).toBe('cat /src/a');
  });
});
