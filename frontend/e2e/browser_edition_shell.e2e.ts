// The browser edition's shell and file operations as a user's agent meets
// them, end to end in headless chromium on the page scripts/serve-web serves
// (without a web service): commands answer as a shell's do (paths named as
// given, `cd`, variables, `||`, plain `ls` and `cat`), a command the page
// does not emulate is said to be unavailable here, a binary file copied and
// moved by the agent's commands keeps every byte through a reload and
// "Commit to Disk", and an approved edit keeps a file's line endings and
// byte order mark or, for a file that is no UTF-8 text, is refused; an empty
// file the agent makes (a placeholder) is a change the commit writes.
import { describe, expect, it } from 'vitest';

import { connectEndpoint, send, waitForSettledReply } from './harness/chatSteps';
import { startChromium } from './harness/chromium';
import { textReply, toolCallsReply } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';
import { grantedFolders, keepBrowserEditionSuite } from './browser_edition_steps';

const suite = keepBrowserEditionSuite('shell');

/** An image's bytes as a PNG starts, then 40,000 bytes of every value (NULs and bytes no UTF-8 has among them). */
function imageBytes(): number[] {
  const bytes = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52];
  let seed = 7;
  for (let i = 0; i < 40000; i += 1) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    bytes.push(seed % 256);
  }
  return bytes;
}

const utf8 = (text: string) => Array.from(new TextEncoder().encode(text));
const BOM = [0xef, 0xbb, 0xbf];

/** The change list's counts of each path ("+1 -0", or "binary 39.1 KB" for a binary file), with the chip's totals. */
async function changeCounts(): Promise<{ chip: string; rows: Record<string, string> }> {
  if (!(await suite.browser!.session.find('.changes-panel').catch(() => null))) {
    await suite.browser!.session.click(await waitFor('the changes chip', () => suite.browser!.session.find('[data-testid=changes-chip]'), 30000));
    await waitFor('the changelog', () => suite.browser!.session.find('.changes-panel'));
  }
  return suite.browser!.session.execute(`
    const rows = {};
    for (const group of document.querySelectorAll('.changes-panel .changes-group')) {
      // A collapsed group shows its counts on its row; the open one on its newest change.
      const counts = group.querySelector('.changes-stats') ?? group.querySelector('.changes-ops li');
      rows[group.dataset.path] = [...(counts?.querySelectorAll('.stat-binary, .stat-added, .stat-removed') ?? [])].map((part) => part.textContent).join(' ');
    }
    return { chip: document.querySelector('[data-testid=changes-chip]')?.textContent ?? '', rows };`);
}

/** The tool results the model read in the newest request of a turn, in order. */
function lastToolResults(): string[] {
  const turns = suite.provider.requests.filter((request) => request.turn);
  return turns.at(-1)!.body.messages.filter((message: { role: string }) => message.role === 'tool').map((message: { content: string }) => message.content);
}

describe('the browser edition\'s shell and files', () => {
  it('answers commands as a shell does, keeps a binary file\'s bytes through cp, mv, a reload and the commit, and edits only text, in its own line endings', { timeout: 180000 }, async () => {
    const browser = (suite.browser = await startChromium('desktop'));
    await browser.session.navigate(`${suite.server.origin}/`);
    const folders = grantedFolders(browser);
    const image = imageBytes();
    const latin1 = [...utf8('caf'), 0xe9, 0x0a];
    const windows = [...BOM, ...utf8('# Menu\r\nsoup\r\nbread\r\n')];
    await folders.make('gallery', {
      'logo.png': image,
      'menu.txt': latin1,
      'windows.md': windows,
      'lib/x.js': 'export const hello = 1;\nexport const other = 2;\n',
      'lib/y.js': 'b\na\nc\n',
      'test/a.test.js': 'test("a", () => {});\n',
    });
    await folders.open('gallery');
    await folders.treeRow('/logo.png');
    await connectEndpoint(browser, suite.provider, 'scripted-coder');

    // First turn: the commands a user's agent runs, as a shell answers them.
    const commands = [
      "find . -path './lib/*'",
      'tree -L 1',
      'ls -la test',
      'grep -n hello lib/x.js',
      'grep -c hello lib/x.js',
      'wc -l lib/*.js',
      'echo hi > "my file.txt" && cat "my file.txt"',
      'echo $HOME',
      'cd lib && ls',
      "sed -n '2p' lib/x.js",
      'sort lib/y.js',
      'false || echo fell through',
      "awk '{print $1}' lib/x.js",
      'cp logo.png copy.png',
      'mkdir assets && mv logo.png assets/logo.png',
      'cat menu.txt',
      'cat assets/logo.png',
    ];
    suite.provider.enqueue(toolCallsReply(commands.map((command, index) => ({ id: `call_${index}`, name: 'terminal_run', args: { command } }))));
    suite.provider.enqueue(textReply('Looked around and moved the logo.'));
    await send(browser, 'Tidy the gallery');
    await waitForSettledReply(browser, 'Looked around and moved the logo.', 60000);
    const results = lastToolResults();
    expect(results).toHaveLength(commands.length);
    expect(results[0]).toContain('./lib/x.js\n./lib/y.js');
    expect(results[0]).not.toContain('test');
    expect(results[1]).toContain('.\n├── lib\n');
    expect(results[1]).not.toContain('No such file');
    expect(results[2]).toMatch(/^total \d+\n/);
    expect(results[2]).toMatch(/\n-rw-r--r-- 1 user user +\d+ .* a\.test\.js/);
    expect(results[2]).toMatch(/\ndrwxr-xr-x 2 user user +4096 .* \.\.\n/);
    expect(results[2]).not.toContain('Current snapshot');
    expect(results[3]).toContain('1:export const hello = 1;');
    expect(results[3]).not.toContain('lib/x.js');
    expect(results[4]).toMatch(/(^|\n)1$/);
    expect(results[4]).not.toContain('lib/x.js');
    expect(results[5]).toContain('      2 lib/x.js\n      3 lib/y.js\n      5 total');
    expect(results[6]).toContain('\n\nhi');
    expect(results[6]).not.toContain('Current snapshot');
    expect(results[7]).toMatch(/(^|\n)\/$/);
    expect(results[8]).toContain('x.js\ny.js');
    expect(results[9]).toContain('export const other = 2;');
    expect(results[10]).toContain('a\nb\nc');
    expect(results[11]).toContain('fell through');
    expect(results[12]).toContain('`awk` is not available in the browser edition.');
    expect(results[12]).not.toContain('not configured');
    // Copying and moving print nothing when they succeed, as a shell's commands do.
    expect(results[13]).toBe('');
    expect(results[14]).toBe('');
    // A Latin-1 text is printed as the terminal shows it; a binary file is said to be one.
    expect(results[15]).toBe('caf\ufffd');
    expect(results[16]).toBe(`cat: assets/logo.png: binary file (${image.length} bytes); the browser edition prints no binary content.`);
    await folders.treeRow('/assets/logo.png');
    await folders.treeRow('/copy.png');
    // The change list shows the image's copy, its move and its removal as binary changes with their sizes, not as lines.
    const imageSize = `${(image.length / 1024).toFixed(1)} KB`;
    const counted = await waitFor('the image changes in the change list', async () => {
      const counts = await changeCounts();
      return ['/copy.png', '/assets/logo.png', '/logo.png'].every((path) => counts.rows[path] !== undefined) ? counts : null;
    }, 30000);
    expect(counted.rows['/copy.png']).toBe(`binary ${imageSize}`);
    expect(counted.rows['/assets/logo.png']).toBe(`binary ${imageSize}`);
    expect(counted.rows['/logo.png']).toBe(`binary ${imageSize}`);
    expect(counted.rows['/my file.txt']).toBe('+1 -0');
    expect(counted.chip).toMatch(/ Changed \+1 -0$/);
    await browser.screenshot('browser-edition-shell-00-binary-changes');

    // Second turn: the agent edits a Latin-1 file and a CRLF file with a byte order mark; the user approves.
    suite.provider.enqueue(
      toolCallsReply([
        {
          id: 'call_edits',
          name: 'files_make_edits',
          args: {
            edits: [
              { path: '/menu.txt', exact_text_to_replace: 'caf', replacement_text: 'tea' },
              { path: '/windows.md', exact_text_to_replace: 'soup\nbread', replacement_text: 'soup\nbread\nbutter' },
            ],
          },
        },
      ]),
    );
    suite.provider.enqueue(textReply('Edited the menus.'));
    await send(browser, 'Add butter to the menus');
    await browser.clickText('[data-testid=approval-row] button', 'Approve', 'the approve button', 60000);
    await waitForSettledReply(browser, 'Edited the menus.', 60000);
    const edits = lastToolResults().at(-1)!;
    expect(edits).toContain('/menu.txt is not UTF-8 text. The file tools edit text files only; nothing was changed.');
    await browser.screenshot('browser-edition-shell-01-edits');

    // After a reload the copy still holds the agent's changes, and Commit to Disk writes them byte for byte.
    await browser.session.refresh();
    await folders.open('gallery');
    await folders.treeRow('/assets/logo.png');
    const reloaded = await waitFor('the image changes after the reload', async () => {
      const counts = await changeCounts();
      return counts.rows['/copy.png'] !== undefined ? counts : null;
    }, 30000);
    expect(reloaded.rows['/copy.png']).toBe(`binary ${imageSize}`);
    expect(reloaded.rows['/assets/logo.png']).toBe(`binary ${imageSize}`);
    await browser.clickText('button', 'Commit to Disk', 'the Commit to Disk button');
    await waitFor('the moved logo on disk', async () => (await folders.bytes('gallery', 'assets/logo.png')) !== null, 30000);
    await waitFor('the changes committed', async () => (await folders.bytes('gallery', 'logo.png')) === null, 30000);
    expect(await folders.bytes('gallery', 'assets/logo.png')).toEqual(image);
    expect(await folders.bytes('gallery', 'copy.png')).toEqual(image);
    expect(await folders.bytes('gallery', 'menu.txt')).toEqual(latin1);
    expect(await folders.bytes('gallery', 'windows.md')).toEqual([...BOM, ...utf8('# Menu\r\nsoup\r\nbread\r\nbutter\r\n')]);
    expect(await folders.text('gallery', 'my file.txt')).toBe('hi\n');
    await browser.screenshot('browser-edition-shell-02-committed');
  });

  it('keeps an empty file the agent made, by touch or by creating it, and an empty folder, in the change list, through a reload and the commit', { timeout: 180000 }, async () => {
    const browser = (suite.browser = await startChromium('desktop'));
    await browser.session.navigate(`${suite.server.origin}/`);
    const folders = grantedFolders(browser);
    await folders.make('empties', { 'lib/index.js': 'module.exports = 1;\n' });
    await folders.open('empties');
    await folders.treeRow('/lib/index.js');
    await connectEndpoint(browser, suite.provider, 'scripted-coder');
    const changeCount = () => suite.browser!.session.execute<string>('return [...document.querySelectorAll("button")].map((b) => b.innerText).find((t) => / Changed/.test(t)) ?? "";');

    suite.provider.enqueue(toolCallsReply([{ id: 'call_touch', name: 'terminal_run', args: { command: 'touch lib/new.js && mkdir -p lib/fixtures/empty' } }]));
    suite.provider.enqueue(textReply('Made the placeholders.'));
    await send(browser, 'Make a placeholder module and a fixtures folder');
    await waitForSettledReply(browser, 'Made the placeholders.', 60000);
    suite.provider.enqueue(toolCallsReply([{ id: 'call_create', name: 'files_create_new', args: { path: 'lib/.keep', content: '' } }]));
    suite.provider.enqueue(textReply('Kept the folder.'));
    await send(browser, 'Keep the lib folder with an empty file');
    await browser.clickText('[data-testid=approval-row] button', 'Approve', 'the approve button', 60000);
    await waitForSettledReply(browser, 'Kept the folder.', 60000);
    await waitFor('both empty files and the folder in the change list', async () => (await changeCount()).startsWith('3 Changed'), 15000).catch(async (error) => {
      throw new Error(`${String(error)}; the change list says "${await changeCount()}"`);
    });

    await browser.session.refresh();
    await folders.open('empties');
    await folders.treeRow('/lib/new.js');
    expect(await changeCount()).toMatch(/^3 Changed/);
    await browser.clickText('button', 'Commit to Disk', 'the Commit to Disk button');
    await waitFor('the empty module on disk', async () => (await folders.kind('empties', 'lib/new.js')) === 'file', 30000);
    expect(await folders.bytes('empties', 'lib/new.js')).toEqual([]);
    expect(await folders.kind('empties', 'lib/.keep')).toBe('file');
    expect(await folders.kind('empties', 'lib/fixtures/empty')).toBe('directory');
    expect(await folders.text('empties', 'lib/index.js')).toBe('module.exports = 1;\n');
    await browser.screenshot('browser-edition-shell-03-empties-committed');
  });
});
