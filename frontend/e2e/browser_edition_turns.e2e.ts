// The browser edition's turns as a user keeps them, end to end in headless
// chromium on the page scripts/serve-web serves: two tabs on one folder
// share one conversation (each tab's turn shows in the other, its reply as
// it streams, and is part of the next request, and a tab does not start a
// turn beside the other tab's running one; a turn whose tab was closed is
// said to have stopped in the other tab), a reload while a reply streams or an approval waits keeps the
// turn with the user's message and what streamed and says how it stopped, and a turn stopped
// by "Change" to another folder stays in its chat, first turn or not, with
// the folder change as its stop; a chat deleted in one tab leaves the other
// tab's list and never comes back; a reply shown done is kept whole by a
// reload at that moment; a turn that keeps calling tools is offered none on
// its last call, so that the model's answer ends it.
import { describe, expect, it } from 'vitest';

import { send, waitForSettledReply } from './harness/chatSteps';
import { startChromium } from './harness/chromium';
import { textReply, toolCallsReply } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';
import { grantedFolders, keepBrowserEditionSuite, openFolderChat, openPageTab } from './browser_edition_steps';

const suite = keepBrowserEditionSuite('turns');

const feedText = () => suite.browser!.session.execute<string>('return document.querySelector("[data-testid=thread-feed]")?.innerText ?? "";');
const editLabels = () => suite.browser!.shownTexts('[data-testid=thread-feed] [data-testid=mutation-row] .tool-mutation-label');
const editRowTexts = () => suite.browser!.session.execute<string[]>('return [...document.querySelectorAll("[data-testid=thread-feed] [data-testid=mutation-row]")].map((row) => row.innerText);');
const NOT_RUN_EDIT = 'Not applied · the turn stopped before this edit ran; nothing was changed';
const composerText = () => suite.browser!.session.execute<string>('return document.querySelector("[data-testid=composer-input]")?.value ?? document.querySelector("[data-testid=composer-input]")?.innerText ?? "";');

/** The user messages of the newest turn request, in order. */
function lastUserMessages(): string[] {
  const turns = suite.provider.requests.filter((request) => request.turn);
  return turns
    .at(-1)!
    .body.messages.filter((message: { role: string }) => message.role === 'user')
    .map((message: { content: unknown }) => (typeof message.content === 'string' ? message.content : JSON.stringify(message.content)));
}

/** The page at the start: the folder's chat open, the model endpoint chosen. */
const openFolderPage = (folders: ReturnType<typeof grantedFolders>, path: string) => openFolderChat(suite.browser!, suite.provider, folders, path);

async function startPage(): Promise<ReturnType<typeof grantedFolders>> {
  const browser = (suite.browser = await startChromium('desktop'));
  await browser.session.navigate(`${suite.server.origin}/`);
  return grantedFolders(browser);
}

const newTab = () => openPageTab(suite.browser!, suite.server.origin);

describe('the browser edition keeps every turn', () => {
  it('shares one conversation between two tabs on one chat, and a tab does not start a turn beside the other tab\'s', { timeout: 240000 }, async () => {
    const folders = await startPage();
    await folders.make('pair/proj', { 'README.md': '# Pair\n' });
    const tabA = await suite.browser!.session.windowHandle();
    await openFolderPage(folders, 'pair/proj');
    suite.provider.enqueue(textReply('pong ta1'));
    await send(suite.browser!, 'ping ta1');
    await waitForSettledReply(suite.browser!, 'pong ta1', 60000);

    // Tab B opens the same folder on the same chat and sends a turn of its own.
    const tabB = await newTab();
    await openFolderPage(folders, 'pair/proj');
    await waitFor('the first tab\'s turn in the second tab', async () => (await feedText()).includes('pong ta1'), 30000);
    suite.provider.enqueue(textReply('pong tb1'));
    await send(suite.browser!, 'ping tb1');
    await waitForSettledReply(suite.browser!, 'pong tb1', 60000);
    expect(lastUserMessages()).toEqual(['ping ta1', 'ping tb1']);

    // Tab A shows B's turn, and its next turn carries all three.
    await suite.browser!.session.switchToWindow(tabA);
    await waitFor('the second tab\'s turn in the first tab', async () => (await feedText()).includes('pong tb1'), 30000);
    await suite.browser!.screenshot('browser-edition-turns-01-other-tab-turn');
    suite.provider.enqueue(textReply('pong ta2'));
    await send(suite.browser!, 'ping ta2');
    await waitForSettledReply(suite.browser!, 'pong ta2', 60000);
    expect(lastUserMessages()).toEqual(['ping ta1', 'ping tb1', 'ping ta2']);

    // While B's turn streams, A shows its reply as it grows, and does not start a turn beside it: it says so,
    // and the message is back in its composer.
    await suite.browser!.session.switchToWindow(tabB);
    await waitFor('the first tab\'s second turn in the second tab', async () => (await feedText()).includes('pong ta2'), 30000);
    suite.provider.enqueue([{ text: 'pong tb2 begins' }, { gate: 'tb2-on' }, { text: ' and goes on' }, { gate: 'tb2' }, { text: ' and ends' }, { finish: 'stop' }]);
    await send(suite.browser!, 'ping tb2');
    await waitFor('the second tab\'s reply streaming', async () => (await feedText()).includes('pong tb2 begins'), 60000);
    await suite.browser!.session.switchToWindow(tabA);
    await waitFor('the second tab\'s live reply in the first tab', async () => (await feedText()).includes('pong tb2 begins'), 30000);
    suite.provider.release('tb2-on');
    await waitFor('the second tab\'s reply grown in the first tab', async () => (await feedText()).includes('pong tb2 begins and goes on'), 30000);
    const asked = suite.provider.requests.filter((request) => request.turn).length;
    await send(suite.browser!, 'ping ta3');
    await waitFor('the word that the chat runs in another tab', async () => (await feedText()).includes('This chat is running a turn in another tab of this folder.'), 30000);
    await waitFor('the message back in the composer', async () => (await composerText()).includes('ping ta3'), 10000);
    expect(suite.provider.requests.filter((request) => request.turn).length).toBe(asked);
    await suite.browser!.screenshot('browser-edition-turns-02-running-elsewhere');
    suite.provider.release('tb2');
    await waitFor('the second tab\'s finished turn in the first tab', async () => (await feedText()).includes('pong tb2 begins and goes on and ends'), 60000);

    // A fresh tab holds every turn of both tabs, in order.
    await newTab();
    await openFolderPage(folders, 'pair/proj');
    await waitFor('the whole chat in a fresh tab', async () => (await feedText()).includes('pong tb2 begins and goes on and ends'), 30000);
    const text = await feedText();
    const order = ['ping ta1', 'ping tb1', 'ping ta2', 'ping tb2'].map((message) => text.indexOf(message));
    expect(order.every((at, index) => at >= 0 && (index === 0 || at > order[index - 1]))).toBe(true);
    await suite.browser!.screenshot('browser-edition-turns-03-fresh-tab');
  });

  it('says in the other tab that a turn stopped when its tab was closed, and sends that chat whole next', { timeout: 240000 }, async () => {
    const folders = await startPage();
    await folders.make('closed/proj', { 'README.md': '# Closed\n' });
    const tabA = await suite.browser!.session.windowHandle();
    await openFolderPage(folders, 'closed/proj');
    suite.provider.enqueue(textReply('Started here.'));
    await send(suite.browser!, 'Start in tab A');
    await waitForSettledReply(suite.browser!, 'Started here.', 60000);
    const tabB = await newTab();
    await openFolderPage(folders, 'closed/proj');
    suite.provider.enqueue([{ text: 'Tab B works on it' }, { stall: true }]);
    await send(suite.browser!, 'Work in tab B');
    await waitFor('the reply streaming in tab B', async () => (await feedText()).includes('Tab B works on it'), 60000);
    await suite.browser!.session.switchToWindow(tabA);
    await waitFor('tab B\'s reply in tab A', async () => (await feedText()).includes('Tab B works on it'), 30000);

    // Tab B is closed in the middle of its turn: tab A says the turn stopped, and why.
    await suite.browser!.session.switchToWindow(tabB);
    await suite.browser!.session.closeWindow();
    await suite.browser!.session.switchToWindow(tabA);
    await waitFor('the word that the turn stopped with its tab', async () => (await feedText()).includes('Stopped: the page was reloaded or closed while this turn ran.'), 30000);
    await suite.browser!.screenshot('browser-edition-turns-10-other-tab-closed');

    // The next turn here goes out with what tab B's turn said.
    suite.provider.enqueue(textReply('Going on here.'));
    await send(suite.browser!, 'Go on in tab A');
    await waitForSettledReply(suite.browser!, 'Going on here.', 60000);
    expect(lastUserMessages()).toEqual(['Start in tab A', 'Work in tab B', 'Go on in tab A']);
    expect(JSON.stringify(suite.provider.requests.filter((request) => request.turn).at(-1)!.body.messages)).toContain('Tab B works on it');
  });

  it('keeps a turn a reload cut short, streaming or waiting for an approval, with the user\'s message and how it stopped', { timeout: 240000 }, async () => {
    const folders = await startPage();
    const MAIN = 'export const size = 1;\n';
    await folders.make('reload/proj', { 'main.js': MAIN });
    await openFolderPage(folders, 'reload/proj');
    suite.provider.enqueue(textReply('A first answer.'));
    await send(suite.browser!, 'Say something first');
    await waitForSettledReply(suite.browser!, 'A first answer.', 60000);

    // A reload while the reply streams.
    suite.provider.enqueue([{ text: 'The long story starts here' }, { pause: 3000 }, { text: ', and goes on' }, { stall: true }]);
    await send(suite.browser!, 'Tell me a long story');
    // Reloaded a while after its first words (which the page keeps as they stream, at most once a second).
    await waitFor('the story streaming on', async () => (await feedText()).includes('The long story starts here, and goes on'), 60000);
    await suite.browser!.session.refresh();
    await openFolderPage(folders, 'reload/proj');
    await waitFor('the cut turn back', async () => (await feedText()).includes('Tell me a long story'), 30000);
    await waitFor('its stop said', async () => (await feedText()).includes('Stopped: the page was reloaded or closed while this turn ran.'), 30000);
    expect(await feedText()).toContain('A first answer.');
    // What streamed before the reload is kept with it.
    expect(await feedText()).toContain('The long story starts here');
    await suite.browser!.screenshot('browser-edition-turns-04-reload-while-streaming');

    // A reload while an edit waits for approval: the turn stays, and the edit is in no file.
    const edit = { path: '/main.js', exact_text_to_replace: 'size = 1', replacement_text: 'size = 2' };
    suite.provider.enqueue(toolCallsReply([{ id: 'call_wait', name: 'files_make_edits', args: { edits: [edit] } }]));
    await send(suite.browser!, 'Grow the size');
    await waitFor('the approval bar', () => suite.browser!.session.find('[data-testid=approval-row]'), 60000);
    await suite.browser!.session.refresh();
    await openFolderPage(folders, 'reload/proj');
    await waitFor('the waiting turn back', async () => (await feedText()).includes('Grow the size'), 30000);
    expect(await suite.browser!.session.findAll('[data-testid=approval-row]')).toEqual([]);
    expect(await folders.text('reload/proj', 'main.js')).toBe(MAIN);
    // Its edit card says the edit never ran, not that applying it failed.
    await waitFor('the edit card headed as not run', async () => (await editLabels()).at(-1) === NOT_RUN_EDIT, 30000);
    await suite.browser!.screenshot('browser-edition-turns-05-reload-while-approval-waits');

    // The next turn's conversation holds both cut turns, and the unanswered edit has its result.
    suite.provider.enqueue(textReply('Carrying on.'));
    await send(suite.browser!, 'Carry on');
    await waitForSettledReply(suite.browser!, 'Carrying on.', 60000);
    expect(lastUserMessages()).toEqual(['Say something first', 'Tell me a long story', 'Grow the size', 'Carry on']);
    const turns = suite.provider.requests.filter((request) => request.turn);
    const tool = turns.at(-1)!.body.messages.find((message: { role: string; tool_call_id?: string }) => message.role === 'tool' && message.tool_call_id === 'call_wait');
    expect(tool?.content).toMatch(/^Not run: the turn stopped before this call finished/);
  });

  it('says how many edits of a batch applied when one of them failed and names the failure, live, after a reload and beside a later edit', { timeout: 240000 }, async () => {
    const folders = await startPage();
    await folders.make('partial/proj', { 'a.py': 'A = 1\n', 'b.py': 'B = 1\n' });
    await openFolderPage(folders, 'partial/proj');
    const edits = [
      { path: '/a.py', exact_text_to_replace: 'A = 1', replacement_text: 'A = 2' },
      { path: '/b.py', exact_text_to_replace: 'B = 9', replacement_text: 'B = 2' },
    ];
    suite.provider.enqueue(toolCallsReply([{ id: 'call_partial', name: 'files_make_edits', args: { edits } }]));
    suite.provider.enqueue(textReply('One of them applied.'));
    await send(suite.browser!, 'Bump both');
    await suite.browser!.clickText('[data-testid=approval-row] button', 'Approve', 'the approve button', 60000);
    await waitForSettledReply(suite.browser!, 'One of them applied.', 60000);
    const PARTIAL = 'Applied 1 of 2 changes across 2 files';
    // The row tells its part and names the change it could not make, in the words the model read.
    const toldInPart = (row: string | undefined) => !!row && row.includes(PARTIAL) && row.includes('/b.py: ');
    await waitFor('the card told as partly applied', async () => toldInPart((await editRowTexts()).at(-1)), 15000);
    const failure = (await editRowTexts()).at(-1)!.split('\n').find((line) => line.startsWith('/b.py: '))!;
    expect(failure).toContain('not found');
    await suite.browser!.screenshot('browser-edition-turns-09-partly-applied');
    await suite.browser!.session.refresh();
    await openFolderPage(folders, 'partial/proj');
    await waitFor('the turn after the reload', async () => (await feedText()).includes('One of them applied.'), 30000);
    await waitFor('the card still told as partly applied', async () => toldInPart((await editRowTexts()).at(-1)), 15000);
    expect((await editRowTexts()).at(-1)).toContain(failure);

    // A later turn whose edit applies whole: its row says so and names no failure, and the row before still
    // tells its part, live and after another reload.
    suite.provider.enqueue(toolCallsReply([{ id: 'call_whole', name: 'files_make_edits', args: { edits: [{ path: '/b.py', exact_text_to_replace: 'B = 1', replacement_text: 'B = 2' }] } }]));
    suite.provider.enqueue(textReply('Both are bumped now.'));
    await send(suite.browser!, 'Bump b as it is');
    await suite.browser!.clickText('[data-testid=approval-row] button', 'Approve', 'the second approve button', 60000);
    await waitForSettledReply(suite.browser!, 'Both are bumped now.', 60000);
    const bothTold = async () => {
      const rows = await editRowTexts();
      return rows.length >= 2 && toldInPart(rows.at(-2)) && rows.at(-2)!.includes(failure) && rows.at(-1)!.includes('Applied 1 change across 1 file') && !rows.at(-1)!.includes('/b.py: ');
    };
    await waitFor('both cards told', bothTold, 15000);
    await suite.browser!.screenshot('browser-edition-turns-10-later-edit');
    await suite.browser!.session.refresh();
    await openFolderPage(folders, 'partial/proj');
    await waitFor('the later turn after the reload', async () => (await feedText()).includes('Both are bumped now.'), 30000);
    await waitFor('both cards told after the reload', bothTold, 15000);
    await suite.browser!.screenshot('browser-edition-turns-11-later-edit-after-reload');
  });

  it('says that a failed model call is tried again while it waits, and the answer follows', { timeout: 240000 }, async () => {
    const folders = await startPage();
    await folders.make('retry/proj', { 'README.md': '# Retry\n' });
    await openFolderPage(folders, 'retry/proj');
    let failures = 0;
    suite.provider.setChooser((request) => {
      if (!request.turn || !JSON.stringify(request.body).includes('Answer after a failure') || failures >= 2) return undefined;
      failures += 1;
      return { role: 'failing', answer: { httpError: { status: 503, body: { error: { message: 'the model is overloaded' } } } } };
    });
    suite.provider.enqueue(textReply('Answered after all.'));
    await send(suite.browser!, 'Answer after a failure');
    const preparing = () => suite.browser!.session.execute<string>('return document.querySelector("[data-testid=preparing-label]")?.innerText ?? "";');
    await waitFor('the word that the call is tried again', async () => (await preparing()).includes('Retrying provider'), 15000);
    await suite.browser!.screenshot('browser-edition-turns-10-retrying');
    await waitForSettledReply(suite.browser!, 'Answered after all.', 60000);
    suite.provider.setChooser(null);
    expect(failures).toBe(2);
    // The next turn's call is no retry: it prepares as any other.
    suite.provider.enqueue([{ gate: 'next' }, { text: 'The next answer.' }, { finish: 'stop' }]);
    await send(suite.browser!, 'And the next one');
    await waitFor('the next turn preparing', async () => (await preparing()) !== '', 15000);
    expect(await preparing()).not.toContain('Retrying provider');
    suite.provider.release('next');
    await waitForSettledReply(suite.browser!, 'The next answer.', 60000);
  });

  it('keeps a reply whole when the page reloads the moment it shows done, turn after turn', { timeout: 240000 }, async () => {
    const folders = await startPage();
    await folders.make('settled/proj', { 'README.md': '# Settled\n' });
    await openFolderPage(folders, 'settled/proj');
    const answers = ['The first answer, whole.', 'The second answer, whole.', 'The third answer, whole.'];
    for (const [index, answer] of answers.entries()) {
      suite.provider.enqueue(textReply(answer));
      await send(suite.browser!, `Question ${index + 1}`);
      await waitForSettledReply(suite.browser!, answer, 60000);
      // Reloaded at once: the reply shown done is the reply kept.
      await suite.browser!.session.refresh();
      await openFolderPage(folders, 'settled/proj');
      await waitFor(`question ${index + 1} back after the reload`, async () => (await feedText()).includes(`Question ${index + 1}`), 30000);
      await waitFor(`answer ${index + 1} back after the reload`, async () => (await feedText()).includes(answer), 15000);
      expect(await feedText()).not.toContain('Stopped: the page was reloaded or closed while this turn ran.');
    }
    await suite.browser!.screenshot('browser-edition-turns-08-reload-when-done');
    expect(lastUserMessages()).toEqual(['Question 1', 'Question 2', 'Question 3']);
  });

  it('drops a chat deleted in one tab from the other tab\'s list, and nothing brings it back', { timeout: 240000 }, async () => {
    const folders = await startPage();
    await folders.make('twochats/proj', { 'README.md': '# Two\n' });
    const tabA = await suite.browser!.session.windowHandle();
    await openFolderPage(folders, 'twochats/proj');
    const dockRows = () => suite.browser!.shownTexts('[data-testid=history-dock] .history-row-main');
    suite.provider.enqueue(textReply('pong doomed'));
    await send(suite.browser!, 'ping doomed chat');
    await waitForSettledReply(suite.browser!, 'pong doomed', 60000);
    await suite.browser!.clickText('[data-testid=history-dock] button', 'New chat', 'the New chat button');
    await waitFor('a new chat on the desk', async () => !(await feedText()).includes('pong doomed'), 30000);
    suite.provider.enqueue(textReply('pong kept'));
    await send(suite.browser!, 'ping kept chat');
    await waitForSettledReply(suite.browser!, 'pong kept', 60000);
    await waitFor('both chats listed', async () => (await dockRows()).length === 2, 30000);

    // Tab B opens the folder and shows the chat tab A is about to delete.
    const tabB = await newTab();
    await openFolderPage(folders, 'twochats/proj');
    await waitFor('both chats listed in the second tab', async () => (await dockRows()).length === 2, 30000);
    await suite.browser!.clickText('[data-testid=history-dock] .history-row-main', 'ping doomed chat', 'the doomed chat');
    await waitFor('the doomed chat in the second tab', async () => (await feedText()).includes('pong doomed'), 30000);

    await suite.browser!.session.switchToWindow(tabA);
    await suite.browser!.session.execute(
      `const row = [...document.querySelectorAll('[data-testid=history-dock] .history-row')].find((each) => each.innerText.includes('ping doomed chat'));
       row.querySelector('[aria-label="Delete chat"]').click();`,
    );
    await suite.browser!.clickText('[data-testid=history-delete-confirm] button', 'Delete', 'Delete');
    await waitFor('the chat deleted in the first tab', async () => (await dockRows()).length === 1, 30000);

    // Tab B's list drops it, its desk leaves it, and its next turn saves nothing of it.
    await suite.browser!.session.switchToWindow(tabB);
    await waitFor('the chat gone from the second tab\'s list', async () => (await dockRows()).length === 1, 30000);
    expect((await dockRows())[0]).toContain('ping kept chat');
    await waitFor('the second tab\'s desk on the chat left', async () => (await feedText()).includes('pong kept'), 30000);
    await suite.browser!.screenshot('browser-edition-turns-07-deleted-in-other-tab');
    suite.provider.enqueue(textReply('pong kept again'));
    await send(suite.browser!, 'ping kept chat again');
    await waitForSettledReply(suite.browser!, 'pong kept again', 60000);
    expect(lastUserMessages()).toEqual(['ping kept chat', 'ping kept chat again']);

    // A fresh tab, and a reload of the first, list only the chat left.
    await newTab();
    await openFolderPage(folders, 'twochats/proj');
    await waitFor('the chat left in a fresh tab', async () => (await feedText()).includes('pong kept again'), 30000);
    expect(await dockRows()).toHaveLength(1);
    await suite.browser!.session.switchToWindow(tabA);
    await suite.browser!.session.refresh();
    await openFolderPage(folders, 'twochats/proj');
    await waitFor('the chat left after a reload', async () => (await feedText()).includes('pong kept again'), 30000);
    expect(await dockRows()).toHaveLength(1);
    expect((await dockRows())[0]).toContain('ping kept chat');
  });

  it.each([
    ['as the chat\'s first turn', false],
    ['after an earlier turn', true],
  ])('keeps a turn stopped by "Change" %s, worded by the folder change', { timeout: 240000 }, async (_, earlier) => {
    const folders = await startPage();
    const MAIN = 'function a() {}\nfunction b() {}\n';
    await folders.make('alpha/app', { 'main.js': MAIN, 'ALPHA.md': '# Alpha\n' });
    await folders.make('beta/app', { 'main.js': MAIN, 'BETA.md': '# Beta\n' });
    await openFolderPage(folders, 'alpha/app');
    await folders.treeRow('/ALPHA.md');
    if (earlier) {
      suite.provider.enqueue(textReply('An earlier answer.'));
      await send(suite.browser!, 'An earlier question');
      await waitForSettledReply(suite.browser!, 'An earlier answer.', 60000);
    }
    const edit = { path: '/main.js', exact_text_to_replace: 'function b', replacement_text: 'function /*edited*/ b' };
    suite.provider.enqueue(toolCallsReply([{ id: 'call_alpha', name: 'files_make_edits', args: { edits: [edit] } }]));
    await send(suite.browser!, 'Mark function b');
    await waitFor('the approval bar', () => suite.browser!.session.find('[data-testid=approval-row]'), 60000);

    const changeTo = async (path: string, row: string) => {
      await folders.grant(path);
      await suite.browser!.clickText('[data-testid=workspace-folder-button]', 'Change', 'the folder button');
      await folders.treeRow(row);
    };
    await changeTo('beta/app', '/BETA.md');
    // The other folder's fresh chat names its folder and does not ask for a folder to be opened.
    const emptyState = () => suite.browser!.session.execute<string>('return document.querySelector("[data-testid=feed-empty]")?.innerText ?? "";');
    await waitFor('the folder named in the fresh chat', async () => /folder\s*app/i.test(await emptyState()), 15000);
    expect(await emptyState()).not.toContain('Open a folder/project on your machine');
    await changeTo('alpha/app', '/ALPHA.md');
    const stopped = 'Stopped: the folder was changed to app. This turn worked in the folder before; nothing of it is applied to the new one.';
    await waitFor('the stopped turn in its chat', async () => (await feedText()).includes('Mark function b'), 30000);
    await waitFor('its stop worded by the folder change', async () => (await feedText()).includes(stopped), 30000);
    expect(await feedText()).not.toContain('Stopped by you.');
    await suite.browser!.screenshot(`browser-edition-turns-06-change-${earlier ? 'after-earlier' : 'first'}`);

    // After a reload the chat still holds it, said the same way, and nothing of the edit is in either folder.
    await suite.browser!.session.refresh();
    await openFolderPage(folders, 'alpha/app');
    await waitFor('the stopped turn after a reload', async () => (await feedText()).includes('Mark function b'), 30000);
    await waitFor('its stop after a reload', async () => (await feedText()).includes(stopped), 30000);
    if (earlier) expect(await feedText()).toContain('An earlier answer.');
    expect(await feedText()).not.toContain('Stopped by you.');
    await waitFor('the edit card headed as not run', async () => (await editLabels()).at(-1) === NOT_RUN_EDIT, 30000);
    expect(await folders.text('alpha/app', 'main.js')).toBe(MAIN);
    expect(await folders.text('beta/app', 'main.js')).toBe(MAIN);
  });

  it('offers a turn that keeps calling tools none on its last call, so that its answer ends it, also after a reload', { timeout: 240000 }, async () => {
    const folders = await startPage();
    await folders.make('budget/proj', { 'README.md': '# Budget\n', 'src/a.js': 'export const a = 1;\n' });
    await openFolderPage(folders, 'budget/proj');
    suite.provider.enqueue(textReply('Ready.'));
    await send(suite.browser!, 'Are you there?');
    await waitForSettledReply(suite.browser!, 'Ready.', 60000);

    // The model asks for a read on every call it is offered tools; the last call offers none, and it answers.
    suite.provider.setChooser((request) => {
      if (request.body.stream !== true || !JSON.stringify(request.body.messages).includes('Read it again and again')) return undefined;
      if (!Array.isArray(request.body.tools) || request.body.tools.length === 0) return { role: 'closing', answer: textReply('I read it many times: a is 1.') };
      return { role: 'reading', answer: toolCallsReply([{ id: `call_${request.body.messages.length}`, name: 'workspace_read_files', args: { paths: ['src/a.js'] } }], 'One more look.') };
    });
    const before = suite.provider.requests.length;
    await send(suite.browser!, 'Read it again and again');
    await waitForSettledReply(suite.browser!, 'I read it many times: a is 1.', 120000);
    const calls = suite.provider.requests.slice(before).filter((request) => request.role === 'reading' || request.role === 'closing');
    expect(calls.length).toBeGreaterThan(1);
    expect(calls.at(-1)!.body.tools ?? []).toEqual([]);
    expect(calls.slice(0, -1).every((request) => Array.isArray(request.body.tools) && request.body.tools.length > 0)).toBe(true);
    suite.provider.setChooser(null);
    await suite.browser!.screenshot('browser-edition-turns-11-last-call-answers');

    // The chat goes on: the next turn is offered its tools again.
    suite.provider.enqueue(textReply('Still here.'));
    await send(suite.browser!, 'And now?');
    await waitForSettledReply(suite.browser!, 'Still here.', 60000);
    expect((suite.provider.requests.filter((request) => request.turn).at(-1)!.body.tools ?? []).length).toBeGreaterThan(0);

    await suite.browser!.session.refresh();
    await openFolderPage(folders, 'budget/proj');
    await waitFor('the answer after the reload', async () => (await feedText()).includes('I read it many times: a is 1.'), 30000);
  });
});
