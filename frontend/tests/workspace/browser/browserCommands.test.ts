import { describe, expect, it } from 'vitest';

import { executeBrowserCommand, isCommandRefusal, PREVIEW_UNAVAILABLE } from '../../../src/workspace/browser/browserCommands';
import { createWorkspaceActions } from '../../../src/workspace/actions';
import { defaultWorkspaceState } from '../../../src/workspace/defaults';
import { patchedState } from '../../../src/workspace/store';
import type { WorkspaceState } from '../../../src/workspace/types';
import { folderTexts, memoryFolder } from '../../support/memoryDirectory';
import { memoryCopy } from './memoryCopy';

const FILES = {
  'README.md': '# Site\n\nA small site.\n',
  'src/app.ts': ['import { a } from "./lib";', '', 'export function main() {', '  const ID = 1;', '  return a(ID);', '}', ''].join('\n'),
  'src/lib.ts': 'export const a = (n: number) => n + 1;\n',
  'src/deep/util.js': 'one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\nten\neleven\ntwelve\n',
  'notes/todo.txt': 'buy milk\n',
};

async function run(command: string, files: Record<string, string> = FILES) {
  const copy = await memoryCopy(files);
  const output = await executeBrowserCommand(command, copy.tools, { getState: copy.getState });
  return { output, copy };
}

/** The refusal of a line that ran nothing: it fails as refused (not as a command that ran), with the refusal's text. */
async function refusal(command: string, files: Record<string, string> = FILES): Promise<string> {
  const copy = await memoryCopy(files);
  return executeBrowserCommand(command, copy.tools, { getState: copy.getState }).then(
    (output) => `unexpected success: ${output}`,
    (error: unknown) => (isCommandRefusal(error) ? error.message : `not refused: ${String(error)}`),
  );
}

async function failure(command: string, files: Record<string, string> = FILES): Promise<string> {
  const copy = await memoryCopy(files);
  return executeBrowserCommand(command, copy.tools, { getState: copy.getState }).then(
    (output) => `unexpected success: ${output}`,
    (error: Error) => error.message,
  );
}

describe('reading commands', () => {
  it.each([
    ['pwd', '/'],
    ['ls', 'README.md\nnotes\nsrc'],
    ['dir src', 'app.ts\ndeep\nlib.ts'],
    ['ls -p src', 'app.ts\ndeep/\nlib.ts'],
    ['ls src/lib.ts notes', 'src/lib.ts\n\nnotes:\ntodo.txt'],
    ['head -n 2 src/deep/util.js', 'one\ntwo'],
    ['head -3 src/deep/util.js', 'one\ntwo\nthree'],
    ['head src/deep/util.js', 'one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\nten'],
    ['tail -n 2 src/deep/util.js', 'eleven\ntwelve'],
    ['tail -n +11 src/deep/util.js', 'eleven\ntwelve'],
    ['tail --lines=1 notes/todo.txt', 'buy milk'],
    ['find . -name "*.ts"', './src/app.ts\n./src/lib.ts'],
    ['find src -name "u*"', 'src/deep/util.js'],
    ['find /src -name "u*"', '/src/deep/util.js'],
    ['find -type d', '.\n./notes\n./src\n./src/deep'],
    ['find . -path "./src/*" -type f -name "*.ts"', './src/app.ts\n./src/lib.ts'],
    ['find . -path "*/deep/*"', './src/deep/util.js'],
    ['find src -not -path "src/deep*" -type f', 'src/app.ts\nsrc/lib.ts'],
    ['find . -maxdepth 1 -type f', './README.md'],
    ['find notes -name "*.md"', 'No matching paths.'],
    ['tree src', 'src\n├── app.ts\n├── deep\n│   └── util.js\n└── lib.ts\n\n1 directory, 3 files'],
    ['tree -L 1', '.\n├── notes\n├── README.md\n└── src\n\n2 directories, 1 file'],
    ['tree -L 1 src', 'src\n├── app.ts\n├── deep\n└── lib.ts\n\n1 directory, 2 files'],
    ['wc notes/todo.txt', '      1      2      9 notes/todo.txt'],
    ['wc -l notes/todo.txt README.md', '      1 notes/todo.txt\n      3 README.md\n      4 total'],
    ['wc README.md notes/todo.txt', '      3      5     22 README.md\n      1      2      9 notes/todo.txt\n      4      7     31 total'],
    ['echo hello   world', 'hello world'],
    ['echo "a   b"', 'a   b'],
    ['printf "%s-%s\\n" x y', 'x-y'],
  ])('%s', async (command, expected) => {
    expect((await run(command)).output).toBe(expected);
  });

  it.each([
    ['cat notes/todo.txt', 'buy milk'],
    ['cat src/lib.ts notes/todo.txt', `${FILES['src/lib.ts']}buy milk`],
    ['cat -n notes/todo.txt', '     1\tbuy milk'],
  ])('%s prints the files as they are', async (command, expected) => {
    expect((await run(command)).output).toBe(expected);
  });

  it.each(['rm -rf .', 'rm -r /', 'rm -r stash', 'mv stash elsewhere'])('%s removes no folder that holds a file hidden from the agent', async (command) => {
    const files = { ...FILES, 'stash/secret/key.txt': 'key', 'stash/open.txt': 'open' };
    const copy = await memoryCopy(files, { aiFilePolicy: { hiddenPaths: ['/stash/secret'], editBlockedPaths: [], editBlockedRangesByPath: {} } });
    await executeBrowserCommand(command, copy.tools, { getState: copy.getState }).catch((error: Error) => error.message);
    expect(await folderTexts(copy.root)).toMatchObject({ 'stash/secret/key.txt': 'key' });
  });

  it.each([
    ['mv stash elsewhere', 'elsewhere'],
    ['mkdir kept && mv stash kept', 'kept/stash'],
    ['mv .WorkspaceBrain moved', 'moved'],
  ])('%s fails and leaves no copy of what it could not move', async (command, landing) => {
    const files = { ...FILES, 'stash/secret/key.txt': 'key', 'stash/open.txt': 'open', '.WorkspaceBrain/chats/thread.json': '{}', '.WorkspaceBrain/memories/note.md': 'note' };
    const copy = await memoryCopy(files, { aiFilePolicy: { hiddenPaths: ['/stash/secret'], editBlockedPaths: [], editBlockedRangesByPath: {} } });
    const outcome = await executeBrowserCommand(command, copy.tools, { getState: copy.getState }).catch((error: Error) => `failed: ${error.message}`);
    expect(outcome).toMatch(/failed|File not found|cannot/);
    const texts = await folderTexts(copy.root);
    expect(Object.keys(texts).filter((path) => path === landing || path.startsWith(`${landing}/`))).toEqual([]);
    expect(texts).toMatchObject({ 'stash/secret/key.txt': 'key', 'stash/open.txt': 'open', '.WorkspaceBrain/memories/note.md': 'note' });
  });

  it.each([
    ['cat .WorkspaceBrain/workspace-history.sqlite'],
    ['cat secret/key.txt'],
    ['grep -r key secret'],
  ])('%s reaches nothing hidden from the agent', async (command) => {
    const files = { ...FILES, 'secret/key.txt': 'key', '.WorkspaceBrain/workspace-history.sqlite': 'db' };
    const copy = await memoryCopy(files, { aiFilePolicy: { hiddenPaths: ['/secret'], editBlockedPaths: [], editBlockedRangesByPath: {} } });
    const outcome = await executeBrowserCommand(command, copy.tools, { getState: copy.getState }).catch((error: Error) => error.message);
    expect(outcome).toMatch(/File not found\.|No such file or directory/);
  });
});

describe('grep and rg', () => {
  const log = { 'log.txt': ['l1', 'l2', 'l3', 'l4', 'ERROR one', 'l6', 'l7', 'l8', 'l9', 'l10', 'l11', 'l12', 'error two', 'l14'].join('\n') };
  it.each([
    ['grep -n ID src/app.ts', '4:  const ID = 1;\n5:  return a(ID);'],
    ['grep ID src/app.ts', '  const ID = 1;\n  return a(ID);'],
    ['grep -c ID src/app.ts', '2'],
    ['grep -H -n ID src/app.ts', 'src/app.ts:4:  const ID = 1;\nsrc/app.ts:5:  return a(ID);'],
    ['grep -n ID src/app.ts src/lib.ts', 'src/app.ts:4:  const ID = 1;\nsrc/app.ts:5:  return a(ID);'],
    ['grep -rn ID .', './src/app.ts:4:  const ID = 1;\n./src/app.ts:5:  return a(ID);'],
    ['grep -rn ID', 'src/app.ts:4:  const ID = 1;\nsrc/app.ts:5:  return a(ID);'],
    ['grep -rhn ID src', '4:  const ID = 1;\n5:  return a(ID);'],
    ['grep -n -A1 ID src/app.ts', '4:  const ID = 1;\n5:  return a(ID);\n6-}'],
    ['grep -B 1 -rn const src', 'src/app.ts-3-export function main() {\nsrc/app.ts:4:  const ID = 1;\n--\nsrc/lib.ts:1:export const a = (n: number) => n + 1;'],
    ['grep -2 "return" src/app.ts', 'export function main() {\n  const ID = 1;\n  return a(ID);\n}'],
    ['grep -rv e notes', 'notes/todo.txt:buy milk'],
    ['grep -v "^$\\|[a-z}]" src/app.ts', 'No matches found.'],
    ['grep -nv "[a-z(]" src/app.ts', '2:\n6:}'],
    ['grep -rl "export" .', './src/app.ts\n./src/lib.ts'],
    ['grep -c a src', 'src/app.ts:3\nsrc/lib.ts:1'],
    ['grep -ril "BUY" notes', 'notes/todo.txt'],
    ['grep -l "buy\\|Site" .', './notes/todo.txt\n./README.md'],
    ['grep -l "buy|Site" .', 'No matches found.'],
    ['rg -l "buy|Site"', 'notes/todo.txt\nREADME.md'],
    ['rg -l -F "a(ID)"', 'src/app.ts'],
    ['rg -l "a(ID)"', 'No matches found.'],
    ['rg -l -g "*.js" e', 'src/deep/util.js'],
    ['rg -wl a src', 'src/app.ts\nsrc/lib.ts'],
    ['rg -l id src', 'No matches found.'],
    ['rg -S -l id src', 'src/app.ts'],
    ['rg ID src/app.ts', '4:  const ID = 1;\n5:  return a(ID);'],
    ['rg ID src', 'src/app.ts:4:  const ID = 1;\nsrc/app.ts:5:  return a(ID);'],
  ])('%s', async (command, expected) => {
    expect((await run(command)).output).toBe(expected);
  });

  it('prints the matching lines alone unless context is asked for', async () => {
    expect((await run('grep -rin error .', log)).output).toBe('./log.txt:5:ERROR one\n./log.txt:13:error two');
  });

  it('shows the lines of context asked for around each match, groups apart by "--"', async () => {
    expect((await run('grep -Hn -i -C 3 error log.txt', log)).output).toBe(
      [
        'log.txt-2-l2', 'log.txt-3-l3', 'log.txt-4-l4', 'log.txt:5:ERROR one', 'log.txt-6-l6', 'log.txt-7-l7', 'log.txt-8-l8',
        '--',
        'log.txt-10-l10', 'log.txt-11-l11', 'log.txt-12-l12', 'log.txt:13:error two', 'log.txt-14-l14',
      ].join('\n'),
    );
  });

  it.each([
    ['grep -E "(" src', /Invalid search pattern/],
    ['rg x missing', /rg: missing: No such file or directory/],
    ['grep', /a search pattern is required/],
  ])('%s fails', async (command, message) => {
    expect(await failure(command)).toMatch(message);
  });
});

describe('changing commands', () => {
  it.each([
    ['echo hello > hello.txt', 'Wrote /hello.txt (1 lines).', { 'hello.txt': 'hello\n' }],
    ['echo more >> notes/todo.txt', 'Appended to /notes/todo.txt (1 lines).', { 'notes/todo.txt': 'buy milk\nmore\n' }],
    ['printf "a\\nb\\n" > out/ab.txt', 'Wrote /out/ab.txt (2 lines).', { 'out/ab.txt': 'a\nb\n' }],
    ['printf "x" >> new.txt', 'Appended to /new.txt (1 lines).', { 'new.txt': 'x' }],
    ['echo -n > empty.txt', 'Wrote /empty.txt (0 lines).', { 'empty.txt': '' }],
    // The commands that change files print nothing when they succeed, as a shell's do.
    ['touch notes/todo.txt fresh.txt', '', { 'notes/todo.txt': 'buy milk\n', 'fresh.txt': '' }],
    ['cp src/lib.ts src/lib2.ts', '', { 'src/lib2.ts': FILES['src/lib.ts'], 'src/lib.ts': FILES['src/lib.ts'] }],
    ['cp README.md notes', '', { 'notes/README.md': FILES['README.md'] }],
    ['cp -r src/deep lib', '', { 'lib/util.js': FILES['src/deep/util.js'] }],
    ['mv notes/todo.txt todo.md', '', { 'todo.md': 'buy milk\n', 'notes/todo.txt': undefined }],
    ['move src/deep src/shallow', '', { 'src/shallow/util.js': FILES['src/deep/util.js'], 'src/deep/util.js': undefined }],
    ['rm notes/todo.txt', '', { 'notes/todo.txt': undefined }],
    ['rm -rf src', '', { 'src/app.ts': undefined, 'src/lib.ts': undefined }],
    ['del /s /q "src\\deep"', '', { 'src/deep/util.js': undefined, 'src/app.ts': FILES['src/app.ts'] }],
    ['touch a.txt && cp a.txt b.txt && mv b.txt c.txt && rm a.txt && ls', 'README.md\nc.txt\nnotes\nsrc', { 'c.txt': '', 'a.txt': undefined }],
  ])('%s', async (command, expected, files) => {
    const { output, copy } = await run(command);
    expect(output).toBe(expected);
    const texts = await folderTexts(copy.root);
    for (const [path, text] of Object.entries(files)) expect(texts[path], path).toBe(text);
  });

  it('mkdir ignores its options and makes each folder', async () => {
    const { output, copy } = await run('mkdir -p a/b c');
    expect(output).toBe('');
    expect(copy.state.fileTree.map((node) => node.path)).toEqual(['/a', '/c', '/notes', '/src', '/README.md']);
  });

  it('writes carry the browser command as their source', async () => {
    const { copy } = await run('echo x > a.txt; touch b.txt; cp a.txt c.txt');
    expect(copy.writes).toEqual([
      { path: '/a.txt', source: 'browser-command' },
      { path: '/b.txt', source: 'browser-command' },
      { path: '/c.txt', source: 'browser-command' },
    ]);
  });

  it.each([
    ['cat ../../etc/passwd', 'Path cannot escape the workspace: "../../etc/passwd".'],
    ['echo x > ../outside.txt', 'Path cannot escape the workspace: "../outside.txt".'],
    ['rm -rf ..', 'Path cannot escape the workspace: "..".'],
    ['cp README.md ../x', 'Path cannot escape the workspace: "../x".'],
    ['rm src', 'rm: cannot remove /src: it is a directory (use -r).'],
    ['rm -rf /', 'rm: refusing to remove the workspace root.'],
    ['cp src elsewhere', 'cp: /src is a directory (use -r).'],
    ['cp -r src src/inner', 'cp: cannot copy /src into itself.'],
    ['cat', 'cat: missing file operand.'],
    ['head -n x README.md', 'Invalid number of lines: x.'],
  ])('%s is refused', async (command, message) => {
    const copy = await memoryCopy(FILES);
    const error = await executeBrowserCommand(command, copy.tools, { getState: copy.getState }).catch((e: Error) => e.message);
    expect(error).toBe(message);
    expect(await folderTexts(copy.root)).toEqual(FILES);
  });
});

describe('pipes, globs and redirections, as a shell has them', () => {
  it.each([
    ['cat src/deep/util.js | grep -n e', '1:one\n3:three\n5:five\n7:seven\n8:eight\n9:nine\n10:ten\n11:eleven\n12:twelve'],
    ['cat src/deep/util.js | grep -v e | wc -l', '3'],
    ['cat src/deep/util.js | head -n 3 | tail -n 1', 'three'],
    ['grep -rl export . | wc -l', '2'],
    ['ls src | grep ts', 'app.ts\nlib.ts'],
    ['find . -name "*.ts" | wc -l', '2'],
    ['find notes -name "*.md" | wc -l', '0'],
    ['echo hello | cat', 'hello'],
    ['echo hello | cat - | cat', 'hello'],
    ['echo hello | cat -', 'hello'],
    ['cat notes/todo.txt | grep -c milk', '1'],
    ['cat src/lib.ts | grep -c nothing', '0'],
    ['cat src/lib.ts | grep nothing', 'No matches found.'],
    ['echo a b | wc', '      1      2      4'],
    ['printf "b\\na\\n" | grep -n a', '2:a'],
    ['wc -l src/*.ts', '      6 src/app.ts\n      1 src/lib.ts\n      7 total'],
    ['ls src/*/', 'util.js'],
    ['echo *', 'README.md notes src'],
    ['echo "*" \\*', '* *'],
    ['echo */*.ts', 'src/app.ts src/lib.ts'],
    ['echo ./src/*.ts', './src/app.ts ./src/lib.ts'],
    ['echo /src/*.ts', '/src/app.ts /src/lib.ts'],
    ['echo src/[dl]* src/?ib.ts', 'src/deep src/lib.ts src/lib.ts'],
    ['echo src/*.py', 'src/*.py'],
    ['grep -l milk */*.txt', 'notes/todo.txt'],
    ["find . -name '*.js'", './src/deep/util.js'],
  ])('%s', async (command, expected) => {
    expect((await run(command)).output).toBe(expected);
  });

  it('a glob reaches a name starting with "." only when its pattern does, and never what is hidden from the agent', async () => {
    const files = { ...FILES, '.env': 'KEY=1\n', 'secret/key.txt': 'key' };
    const copy = await memoryCopy(files, { aiFilePolicy: { hiddenPaths: ['/secret'], editBlockedPaths: [], editBlockedRangesByPath: {} } });
    const echo = (command: string) => executeBrowserCommand(command, copy.tools, { getState: copy.getState });
    expect(await echo('echo *')).toBe('README.md notes src');
    expect(await echo('echo .e*')).toBe('.env');
    expect(await echo('echo s*/*')).toBe('src/app.ts src/deep src/lib.ts');
  });

  it.each([
    ['grep -rn ID . > hits.txt', 'Wrote /hits.txt (2 lines).', { 'hits.txt': './src/app.ts:4:  const ID = 1;\n./src/app.ts:5:  return a(ID);\n' }],
    ['cat src/lib.ts > copy.ts', 'Wrote /copy.ts (1 lines).', { 'copy.ts': FILES['src/lib.ts'] }],
    ['ls src >> notes/todo.txt', 'Appended to /notes/todo.txt (3 lines).', { 'notes/todo.txt': 'buy milk\napp.ts\ndeep\nlib.ts\n' }],
    ['cat src/deep/util.js | grep -c e > count.txt', 'Wrote /count.txt (1 lines).', { 'count.txt': '9\n' }],
    ['echo gone > /dev/null', '', { 'dev/null': undefined }],
    ['grep -rn ID . > /dev/null', '', { 'dev/null': undefined }],
  ])('%s', async (command, expected, files) => {
    const { output, copy } = await run(command);
    expect(output).toBe(expected);
    const texts = await folderTexts(copy.root);
    for (const [path, text] of Object.entries(files)) expect(texts[path], path).toBe(text);
  });

  it.each(['echo hi > /tmp/x.txt', 'printf x >> /tmp/log', 'touch /tmp/a', 'mkdir -p /tmp/work', 'cp README.md /tmp/', 'mv notes/todo.txt /var/tmp/todo.txt', 'ls src > /etc/listing'])(
    '%s writes nothing into the project: the browser has no folders of the system',
    async (command) => {
      const copy = await memoryCopy(FILES);
      const error = await executeBrowserCommand(command, copy.tools, { getState: copy.getState }).catch((e: Error) => e.message);
      expect(error).toMatch(/^Cannot write \/(tmp|var|etc)\S*: \/(tmp|var|etc) is not part of the project, and in the browser commands reach only the project's files \("\/" is the project's folder\)\. Write it inside the project instead\.$/);
      expect(await folderTexts(copy.root)).toEqual(FILES);
      expect(copy.state.fileTree.map((node) => node.name)).toEqual(['notes', 'src', 'README.md']);
    },
  );

  it('a project with a folder of that name is written there', async () => {
    const { output, copy } = await run('echo hi > /tmp/x.txt', { ...FILES, 'tmp/keep': '' });
    expect(output).toBe('Wrote /tmp/x.txt (1 lines).');
    expect((await folderTexts(copy.root))['tmp/x.txt']).toBe('hi\n');
  });
});

describe('programs the browser cannot run', () => {
  it.each(['npm', 'pnpm', 'yarn', 'bun', 'node', 'python', 'python3', 'pip', 'pip3', 'pytest', 'vitest', 'jest', 'tsc', 'vite', 'next', 'astro', 'cargo', 'go', 'ruby', 'php', 'java'])(
    '%s',
    async (program) => {
      const lines = (await refusal(`${program} --version`)).split('\n');
      expect(lines).toEqual([
        `Browser terminal cannot run \`${program}\` because it cannot run the project.`,
        "Project programs (installs, builds, tests, scripts) cannot run in a browser; the Quorvex desktop app runs them on the user's computer.",
        "Ask the user to run it there, or to open this page on the desktop's Remote Control tunnel, where commands run in the desktop's folder.",
      ]);
    },
  );

  it.each(['npm test || npm run check', 'npm test && python3 -m unittest', 'pytest; node x.js'])('%s, of which nothing else runs, is refused as a whole', async (command) => {
    expect(await refusal(command)).toMatch(/^Browser terminal cannot run `(npm|python3|pytest)`/);
  });

  it('npm install && ls answers the refusal and then the listing', async () => {
    const { output } = await run('npm install && ls');
    const [refusal, ...rest] = output.split('\n\n');
    expect(refusal.split('\n')[0]).toBe('Browser terminal cannot run `npm` because it cannot run the project.');
    expect(rest.join('\n\n')).toBe('README.md\nnotes\nsrc');
  });

  it.each(['NODE_ENV=test vitest run', './node_modules/.bin/tsc --noEmit', 'npm test | tee out.txt', 'cat src/app.ts | node', 'ls | python3 -c "x" > out.txt'])('%s is refused too', async (command) => {
    expect(await refusal(command)).toMatch(/^Browser terminal cannot run `(vitest|tsc|npm|node|python3)`/);
  });

  it.each(['publish_preview', 'vantor preview publish --site x'])('%s fails as preview publishing', async (command) => {
    expect(await failure(command)).toBe(PREVIEW_UNAVAILABLE);
  });
});

describe('several commands', () => {
  it.each([
    ['cat missing.txt; pwd', 'ok', 'cat: missing.txt: No such file or directory\n\n/'],
    ['cat missing.txt && pwd', 'fails', 'cat: missing.txt: No such file or directory'],
    ['cat missing.txt && pwd; pwd', 'ok', 'cat: missing.txt: No such file or directory\n\n/'],
    ['pwd && cat missing.txt', 'fails', '/\n\ncat: missing.txt: No such file or directory'],
    ['echo a > a.txt && head a.txt && wc a.txt', 'ok', 'Wrote /a.txt (1 lines).\n\na\n\n      1      1      2 a.txt'],
  ])('%s', async (command, outcome, text) => {
    const copy = await memoryCopy(FILES);
    const result = await executeBrowserCommand(command, copy.tools, { getState: copy.getState }).then(
      (output) => ['ok', output],
      (error: Error) => ['fails', error.message],
    );
    expect(result).toEqual([outcome, text]);
  });
});

describe('the shell around the commands', () => {
  it.each([
    ['cd src && ls', 'app.ts\ndeep\nlib.ts'],
    ['cd src/deep; pwd; cat util.js | head -n 1', '/src/deep\n\none'],
    ['cd src && wc -l *.ts', '      6 app.ts\n      1 lib.ts\n      7 total'],
    ['cd src && grep -n ID app.ts && cd .. && ls notes', '4:  const ID = 1;\n5:  return a(ID);\n\ntodo.txt'],
    ['cd src && echo x > made.txt && cat ../src/made.txt', 'Wrote /src/made.txt (1 lines).\n\nx'],
    ['cd ~ && pwd', '/'],
    ['echo $HOME "${PWD}" \'$HOME\' $NOTHING end', '/ / $HOME end'],
    ['cd notes && echo "$PWD"', '/notes'],
    ['false || echo fell through', 'fell through'],
    ['true || echo not run', ''],
    ['cat missing.txt || echo none', 'cat: missing.txt: No such file or directory\n\nnone'],
    ['false; echo after', 'after'],
    ['cat src/deep/util.js | sort | head -n 3', 'eight\neleven\nfive'],
    ['printf "3\\n10\\n2\\n" | sort -n', '2\n3\n10'],
    ['printf "b\\na\\nb\\n" | sort -ru', 'b\na'],
    ['printf "a\\na\\nb\\n" | uniq -c', '      2 a\n      1 b'],
    ["sed -n '2,4p' src/deep/util.js", 'two\nthree\nfour'],
    ["sed -n '12p' src/deep/util.js", 'twelve'],
    ["sed -n '/^t/p' src/deep/util.js", 'two\nthree\nten\ntwelve'],
    ['echo hi > "my file.txt" && cat "my file.txt"', 'Wrote /my file.txt (1 lines).\n\nhi'],
  ])('%s', async (command, expected) => {
    expect((await run(command)).output).toBe(expected);
  });

  it.each([
    ['cd nowhere && ls', 'cd: nowhere: No such file or directory'],
    ['cd README.md', 'cd: README.md: Not a directory'],
    ['false', 'Command exited with code 1.'],
    ["sed -i 's/a/b/' README.md", /^sed: editing files in place is not available in the browser edition/],
    ["sed 's/a/b/' README.md", /^sed: 's\/a\/b\/' is not available in the browser edition/],
    ['find . -newer README.md', /^find: -newer is not available in the browser edition's find/],
    ['cd .. && ls', 'Path cannot escape the workspace: "..".'],
  ])('%s fails with a word', async (command, message) => {
    const outcome = await failure(command);
    if (typeof message === 'string') expect(outcome).toBe(message);
    else expect(outcome).toMatch(message);
    expect(await folderTexts((await memoryCopy(FILES)).root)).toEqual(FILES);
  });

  it('ls -la names the entries as a shell does: the blocks in all, then each with its mode, links, owner, group, size and time, dotted ones, "." and ".." too', async () => {
    const { output } = await run('ls -la src', { ...FILES, 'src/.env': 'A=1\n' });
    expect(output.split('\n').map((line) => line.replace(/ (\d{4}-\d\d-\d\d \d\d:\d\d| {16}) /, ' <time> '))).toEqual([
      'total 24',
      'drwxr-xr-x 2 user user 4096 <time> .',
      'drwxr-xr-x 2 user user 4096 <time> ..',
      '-rw-r--r-- 1 user user    4 <time> .env',
      '-rw-r--r-- 1 user user   87 <time> app.ts',
      'drwxr-xr-x 2 user user 4096 <time> deep',
      '-rw-r--r-- 1 user user   39 <time> lib.ts',
    ]);
    expect(output).not.toContain('Current snapshot');
    // -A leaves out "." and ".."; a file named alone has no total.
    expect((await run('ls -lA src', { ...FILES, 'src/.env': 'A=1\n' })).output.split('\n')[0]).toBe('total 16');
    expect((await run('ls -l src/lib.ts')).output).toMatch(/^-rw-r--r-- 1 user user 39 .+ src\/lib\.ts$/);
  });
});

describe('binary files', () => {
  // The first bytes of a PNG image, a NUL and bytes that are no UTF-8.
  const png = Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0x0d, 0x49, 0x48, 0x44, 0x52, 0xff, 0xfe, 0x80, 0xc3]);

  async function withImage() {
    const copy = await memoryCopy(FILES);
    const folder = await copy.root.getDirectoryHandle('img', { create: true });
    const writable = await (await folder.getFileHandle('logo.png', { create: true })).createWritable();
    await writable.write(png);
    await writable.close();
    await copy.rebuildTree();
    return copy;
  }
  const bytesAt = async (copy: Awaited<ReturnType<typeof memoryCopy>>, path: string) => copy.tools.readBytes(path).catch(() => null);

  it('cp and mv keep every byte, and the original goes only with mv', async () => {
    const copy = await withImage();
    const exec = (command: string) => executeBrowserCommand(command, copy.tools, { getState: copy.getState });
    expect(await exec('cp img/logo.png img/copy.png')).toBe('');
    expect(await exec('mkdir assets && mv img/logo.png assets/')).toBe('');
    expect(await exec('cp -r img saved')).toBe('');
    expect(Array.from((await bytesAt(copy, '/img/copy.png'))!)).toEqual(Array.from(png));
    expect(Array.from((await bytesAt(copy, '/assets/logo.png'))!)).toEqual(Array.from(png));
    expect(Array.from((await bytesAt(copy, '/saved/copy.png'))!)).toEqual(Array.from(png));
    expect(await bytesAt(copy, '/img/logo.png')).toBeNull();
    expect(await exec('wc -c img/copy.png')).toBe(`${String(png.length).padStart(7)} img/copy.png`);
  });

  it.each([
    ['cat img/logo.png', `cat: img/logo.png: binary file (${png.length} bytes); the browser edition prints no binary content.`],
    ['head -n 1 img/logo.png', `head: img/logo.png: binary file (${png.length} bytes); the browser edition prints no binary content.`],
  ])('%s says it is a binary file', async (command, message) => {
    const copy = await withImage();
    expect(await executeBrowserCommand(command, copy.tools, { getState: copy.getState }).catch((error: Error) => error.message)).toBe(message);
  });

  it('a text in Latin-1 is printed as the terminal shows it, not called binary', async () => {
    const copy = await memoryCopy(FILES);
    const writable = await (await copy.root.getFileHandle('menu.txt', { create: true })).createWritable();
    await writable.write(Uint8Array.from([0x63, 0x61, 0x66, 0xe9, 0x0a, 0x74, 0xea, 0x74, 0x65, 0x0a]));
    await writable.close();
    await copy.rebuildTree();
    const exec = (command: string) => executeBrowserCommand(command, copy.tools, { getState: copy.getState });
    expect(await exec('cat menu.txt')).toBe('caf\ufffd\nt\ufffdte');
    expect(await exec('cat -n menu.txt')).toBe('     1\tcaf\ufffd\n     2\tt\ufffdte');
    expect(await exec('head -n 1 menu.txt')).toBe('caf\ufffd');
    expect(await exec('cat menu.txt | wc -l')).toBe('2');
  });

  it('>> onto a file that is not UTF-8 text leaves every byte of it, and appends to a text file as before', async () => {
    const latin1 = [0x63, 0x61, 0x66, 0xe9, 0x0a];
    const copy = await withImage();
    const writable = await (await copy.root.getFileHandle('menu.txt', { create: true })).createWritable();
    await writable.write(Uint8Array.from(latin1));
    await writable.close();
    await copy.rebuildTree();
    const exec = (command: string) => executeBrowserCommand(command, copy.tools, { getState: copy.getState }).catch((error: Error) => `failed: ${error.message}`);
    for (const [target, before] of [['menu.txt', latin1], ['img/logo.png', Array.from(png)]] as const) {
      expect(await exec(`echo more >> ${target}`)).toBe(`failed: bash: ${target}: not UTF-8 text; the browser edition appends to text files only, and the file was left as it was`);
      expect(Array.from((await bytesAt(copy, `/${target}`))!)).toEqual(Array.from(before));
    }
    expect(await exec('echo two >> notes.txt && echo three >> notes.txt && cat notes.txt')).toContain('two\nthree');
  });

  it('grep says a binary file matches instead of printing it', async () => {
    const copy = await withImage();
    expect(await executeBrowserCommand('grep -r PNG img', copy.tools, { getState: copy.getState })).toBe('Binary file img/logo.png matches');
  });
});

describe('the workspace action', () => {
  async function actionsOver(patch: Partial<WorkspaceState>) {
    let state: WorkspaceState = { ...defaultWorkspaceState(), ...patch };
    return createWorkspaceActions({ getState: () => state, setState: (update) => (state = patchedState(state, update)), replaceState: (next) => (state = next), subscribe: () => () => undefined });
  }

  it('runs commands on the open copy', async () => {
    const root = await memoryFolder('copy', { 'a.txt': 'one\ntwo\n' });
    const actions = await actionsOver({ localRootHandle: {}, opfsRootHandle: root });
    expect(await actions.runBrowserCommand('echo three >> a.txt && tail -n 1 a.txt')).toBe('Appended to /a.txt (1 lines).\n\nthree');
  });

  it('fails without an open copy', async () => {
    const actions = await actionsOver({});
    await expect(actions.runBrowserCommand('pwd')).rejects.toThrow('No workspace open.');
  });
});
