import { act } from 'react';
import { renderToString } from 'react-dom/server';
import { describe, expect, it } from 'vitest';

import { isRoduzazedSidebarOpen, resetRoduzazedSidebarForTests, SIDEBAR_DISMISSED_KEY } from '../../../src/roduzazed/sidebarOpen';
import { listenRoduzazedEvent, OPEN_RODUZAZED_DESK_EVENT, RODUZAZED_RUN_OPEN_PROMPT_EVENT, type RoduzazedRunOpenPromptDetail } from '../../../src/roduzazed/windowEvents';
import { RoduzazedSidebar, RoduzazedSidebarToggle, TAKEOVERS_LIVE_IN_THEIR_CHATS } from '../../../src/views/roduzazed/sidebar/RoduzazedSidebar';
import { coreTable } from '../../support/roduzazedTable';
import { testRoot } from '../../support/testRoot';
import { allByTestId, buttonNamed, byTestId, click, HOUR, installDeskCore, openFolder, until, type DeskCore } from './deskHarness';

let core: DeskCore;

const page = testRoot({
  before() {
    sessionStorage.clear();
    resetRoduzazedSidebarForTests();
    openFolder('/w/proj');
  },
  after() {
    core?.shell.uninstall();
  },
});

const now = Date.now();
const running = { id: 'job-run', status: 'running', outcomeIntent: 'Live goal', projectFolder: '/w/proj', threadId: 'ta', threadIdB: 'tb', startedAtMs: now - 5 * 60_000 };
const held = { id: 'job-held', status: 'paused', outcomeIntent: 'Held goal', summary: 'Paused — waiting', projectFolder: '/w/other', threadId: 'tc', threadIdB: 'td', startedAtMs: now - 2 * HOUR };
const blocked = {
  id: 'job-blocked',
  status: 'blocked',
  outcomeIntent: 'Blocked goal',
  blocker: 'Which database?',
  projectFolder: '/w/proj',
  threadId: 'te',
  threadIdB: 'tf',
  startedAtMs: now - 5 * HOUR,
  finishedAtMs: now - 3 * HOUR,
};
const done = { id: 'job-done', status: 'done', outcomeIntent: '', projectFolder: '/w/proj', threadId: 'tg', threadIdB: 'th', startedAtMs: now - 30 * HOUR, finishedAtMs: now - 26 * HOUR };

async function mount(jobs: Record<string, unknown>[]) {
  core = installDeskCore(jobs);
  await act(async () => {
    page.root.render(
      <>
        <RoduzazedSidebarToggle store={core.store} />
        <RoduzazedSidebar store={core.store} />
      </>,
    );
  });
  await until(() => core.store.get().ready, 'the first snapshot');
}

const toggle = () => byTestId(document, 'roduzazed-sidebar-toggle')!;
const panel = () => document.getElementById('roduzazed-sidebar-panel');
const row = (id: string) => allByTestId(document, 'roduzazed-sidebar-row').find((entry) => entry.dataset.jobId === id)!;

describe('the sidebar rows', () => {
  it('lists runs in progress with their controls and past runs compactly', async () => {
    await mount([running, held, blocked, done]);
    expect(panel()?.getAttribute('aria-label')).toBe('Roduzazed');
    expect(allByTestId(document, 'roduzazed-sidebar-row').map((entry) => [entry.dataset.jobId, entry.dataset.status])).toEqual([
      ['job-run', 'running'],
      ['job-held', 'paused'],
      ['job-blocked', 'blocked'],
      ['job-done', 'done'],
    ]);
    const live = row('job-run');
    expect(live.textContent).toContain('Running · 5 min · proj');
    expect(live.textContent).toContain('Live goal');
    expect(live.querySelector('[title="Show this chat"]')).not.toBeNull();
    expect(byTestId(live, 'roduzazed-pause')?.title).toBe('Pause this Roduzazed run and seal the world');
    expect([byTestId(live, 'roduzazed-resume'), byTestId(live, 'roduzazed-continue'), byTestId(live, 'roduzazed-run-menu')]).toEqual([null, null, null]);

    const paused = row('job-held');
    expect(paused.textContent).toContain('Paused · 2 hrs ago · other');
    expect(paused.textContent).toContain('Paused. waiting');
    expect(byTestId(paused, 'roduzazed-pause')).toBeNull();
    expect(byTestId(paused, 'roduzazed-resume')?.textContent).toBe('Resume');
    expect(byTestId(paused, 'roduzazed-run-menu')?.getAttribute('aria-label')).toBe('Run actions');

    expect(row('job-blocked').textContent).toBe('3 hrs agoBlocked goal · projBlocked⋯');
    expect(row('job-done').textContent).toBe('1 day agoRoduzazed run · projCompleted⋯');
  });

  it.each([
    [false, 'Loading Roduzazed…'],
    [true, 'No Roduzazed runs yet.'],
  ])('without runs says so (snapshot answered: %s)', async (answered, words) => {
    core = installDeskCore([]);
    if (!answered) core.shell.handle('vantor_roduzazed_snapshot', () => new Promise(() => {}));
    act(() => {
      page.root.render(<RoduzazedSidebar store={core.store} />);
    });
    if (answered) await until(() => core.store.get().ready, 'the first snapshot');
    expect(panel()?.textContent).toContain(words);
  });

  it('says why takeovers of a chat that failed or were cancelled are not among the runs', async () => {
    const lite = { kind: 'lite', projectFolder: '/w/proj', startedAtMs: now - HOUR, finishedAtMs: now - 30 * 60_000 };
    await mount([
      { ...lite, id: 'lite-failed', status: 'failed', threadId: 'l1', outcomeIntent: 'Fix the build' },
      { ...lite, id: 'lite-cancelled', status: 'cancelled', threadId: 'l2', outcomeIntent: 'Tidy the docs' },
    ]);
    expect(allByTestId(document, 'roduzazed-sidebar-row')).toEqual([]);
    expect(panel()?.textContent).toContain('No Roduzazed runs yet.');
    expect(byTestId(document, 'roduzazed-sidebar-empty-why')?.textContent).toBe(TAKEOVERS_LIVE_IN_THEIR_CHATS);
  });

  it('lists a full run that failed as failed and one that was cancelled as cancelled', async () => {
    const full = { projectFolder: '/w/proj', threadIdB: null, startedAtMs: now - HOUR, finishedAtMs: now - 30 * 60_000 };
    await mount([
      { ...full, id: 'full-failed', status: 'failed', threadId: 'f1', outcomeIntent: 'Port the parser' },
      { ...full, id: 'full-cancelled', status: 'cancelled', threadId: 'f2', outcomeIntent: 'Port the lexer' },
    ]);
    expect(allByTestId(document, 'roduzazed-sidebar-row').map((entry) => [entry.dataset.jobId, entry.dataset.status])).toEqual([
      ['full-failed', 'failed'],
      ['full-cancelled', 'cancelled'],
    ]);
    expect(byTestId(document, 'roduzazed-sidebar-empty-why')).toBeNull();
  });

  it('asks for the run to open with the click position, and opens the desk for a new goal', async () => {
    await mount([held]);
    const prompts: RoduzazedRunOpenPromptDetail[] = [];
    const desks: unknown[] = [];
    const stops = [
      listenRoduzazedEvent(RODUZAZED_RUN_OPEN_PROMPT_EVENT, (detail) => prompts.push(detail)),
      listenRoduzazedEvent(OPEN_RODUZAZED_DESK_EVENT, (detail) => desks.push(detail)),
    ];
    click(row('job-held').querySelector('[title="Show this chat"]'));
    click(buttonNamed(panel()!, 'New Autonomous Goal'));
    stops.forEach((stop) => stop());
    expect(prompts).toEqual([
      {
        job: { id: 'job-held', threadId: 'tc', threadIdB: 'td', projectFolder: '/w/other', status: 'paused', blocker: null, summary: 'Paused. waiting', outcomeIntent: 'Held goal' },
        clientX: 10,
        clientY: 20,
      },
    ]);
    expect(desks).toEqual([{ newGoal: true }]);
  });
});

describe('the sidebar controls', () => {
  it('pauses a running job', async () => {
    await mount([running]);
    click(byTestId(row('job-run'), 'roduzazed-pause'));
    await until(() => core.shell.calls.some((call) => call.cmd === 'vantor_roduzazed_pause_job'), 'the pause');
    expect(core.shell.calls.find((call) => call.cmd === 'vantor_roduzazed_pause_job')?.args).toEqual({ request: { jobId: 'job-run' } });
  });
});

describe('the run menu', () => {
  it('offers copy, archive and delete, and asks before deleting', async () => {
    await mount([blocked, done]);
    click(byTestId(row('job-blocked'), 'roduzazed-run-menu'));
    const menu = () => document.querySelector('[role=menu][aria-label="Run actions"]');
    expect(Array.from(menu()!.querySelectorAll('button')).map((item) => item.textContent)).toEqual(['Copy task', 'Archive', 'Delete']);
    click(buttonNamed(menu()!, 'Delete'));
    expect(Array.from(menu()!.querySelectorAll('button')).map((item) => item.textContent)).toEqual(['Confirm delete', 'Cancel']);
    click(buttonNamed(menu()!, 'Cancel'));
    expect(Array.from(menu()!.querySelectorAll('button')).map((item) => item.textContent)).toEqual(['Copy task', 'Archive', 'Delete']);
    click(buttonNamed(menu()!, 'Delete'));
    click(buttonNamed(menu()!, 'Confirm delete'));
    await until(() => allByTestId(document, 'roduzazed-sidebar-row').length === 1, 'the row going');
    expect(menu()).toBeNull();
    expect(core.shell.calls.filter((call) => call.cmd === 'vantor_desktop_brain_delete_threads')).toHaveLength(1);

    // A run without a goal has nothing to copy; Escape closes the menu.
    click(byTestId(row('job-done'), 'roduzazed-run-menu'));
    expect(Array.from(menu()!.querySelectorAll('button')).map((item) => item.textContent)).toEqual(['Archive', 'Delete']);
    act(() => {
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    });
    expect(menu()).toBeNull();
  });

  it('opens a context menu on a settled row but not on a live one', async () => {
    await mount([running, blocked]);
    const rightClick = (element: Element) =>
      act(() => {
        element.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 30, clientY: 40 }));
      });
    rightClick(row('job-run'));
    expect(document.querySelector('[role=menu]')).toBeNull();
    rightClick(row('job-blocked'));
    const items = Array.from(document.querySelectorAll('[role=menu] [role=menuitem]')).map((item) => item.textContent?.trim());
    expect(items).toEqual(['Copy task', 'Archive', 'Delete']);
  });
});

describe('the header button', () => {
  it('names the running goals and remembers a closing for the session', async () => {
    await mount([running]);
    expect(isRoduzazedSidebarOpen()).toBe(true);
    expect(toggle().title).toBe('Close Roduzazed (1 goal running)');
    expect(toggle().getAttribute('aria-label')).toBe('Close Roduzazed (1 goal running)');
    expect(toggle().dataset.running).toBe('true');
    click(toggle());
    expect(panel()).toBeNull();
    expect(toggle().title).toBe('Open Roduzazed Autonomous');
    expect(sessionStorage.getItem(SIDEBAR_DISMISSED_KEY)).toBe('1');
    click(toggle());
    expect(panel()).not.toBeNull();
    expect(sessionStorage.getItem(SIDEBAR_DISMISSED_KEY)).toBeNull();
  });

  it('says goals for several and marks completed work', async () => {
    await mount([running, { ...running, id: 'job-run-2', threadId: 'x', threadIdB: 'y' }]);
    expect(toggle().title).toBe('Close Roduzazed (2 goals running)');
    core.jobs = [{ ...done, outcomeIntent: 'Done goal' }];
    await act(async () => core.shell.emit('vantor://roduzazed-changed', coreTable(core.jobs)));
    await until(() => toggle().dataset.completed === 'true', 'the completed mark');
    expect(toggle().dataset.running).toBe('false');
  });

  it.each([
    ['stays closed after a reload when the user closed it', [done], false],
    ['opens after a reload when a job is held', [held], true],
  ])('%s', async (_name, jobs, open) => {
    sessionStorage.setItem(SIDEBAR_DISMISSED_KEY, '1');
    await mount(jobs);
    expect(isRoduzazedSidebarOpen()).toBe(open);
    expect(panel() !== null).toBe(open);
  });

  it('opens by itself on the first load of a session', async () => {
    await mount([done]);
    expect(panel()).not.toBeNull();
  });

  // Drawn without running a single effect (as the page's first frame is): the panel is already
  // there, or not, as it stays once the job list is in.
  it.each([
    ['is in the first frame of a session’s first load', false, true],
    ['is not in the first frame after the user closed it', true, false],
  ])('%s', (_name, dismissed, drawn) => {
    if (dismissed) sessionStorage.setItem(SIDEBAR_DISMISSED_KEY, '1');
    core = installDeskCore([done]);
    const html = renderToString(
      <>
        <RoduzazedSidebarToggle store={core.store} />
        <RoduzazedSidebar store={core.store} />
      </>,
    );
    expect(html.includes('id="roduzazed-sidebar-panel"')).toBe(drawn);
    expect(html.includes(`aria-expanded="${drawn}"`)).toBe(true);
  });
});
