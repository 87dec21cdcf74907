import { act } from 'react';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';

import { isRoduzazedSidebarOpen, resetRoduzazedSidebarForTests } from '../../../src/roduzazed/sidebarOpen';
import { listenRoduzazedEvent, RODUZAZED_LOCK_EVENT, type RoduzazedLockDetail } from '../../../src/roduzazed/windowEvents';
import { listHumanGates, resetHumanGatesForTests } from '../../../src/turn/gates/humanGates';
import { CLARIFY_KEY } from '../../../src/views/roduzazed/desk/deskRules';
import { startLocalProvider, type LocalProvider } from '../../llm/client/localProvider';
import { testRoot } from '../../support/testRoot';
import { buttonNamed, byTestId, click, desk, errorText, installDeskCore, mountDesk, openFolder, setClarify, until, useEndpoint, write, type DeskCore, type DeskSeen } from './deskHarness';

let core: DeskCore;
let local: LocalProvider;
let lane = 0;
const seen: DeskSeen = { closes: 0, started: 0 };
let stopLocks: (() => void) | null = null;
let locks: RoduzazedLockDetail[] = [];

const page = testRoot({
  before() {
    localStorage.clear();
    resetHumanGatesForTests();
    resetRoduzazedSidebarForTests();
    seen.closes = 0;
    seen.started = 0;
    locks = [];
    stopLocks = listenRoduzazedEvent(RODUZAZED_LOCK_EVENT, (detail) => locks.push(detail));
  },
  after() {
    stopLocks?.();
    core?.shell.uninstall();
  },
});

beforeAll(async () => {
  local = await startLocalProvider();
});
afterAll(async () => local.close());

/** A lane of its own per test, so an answer never goes to another test's request. */
function reviewLane(): string {
  lane += 1;
  return `review${lane}`;
}

/** The core's answers to the page's review calls (the desktop's core makes them). */
function reviewAnswers(...answers: Record<string, unknown>[]) {
  core.sideAnswers.push(...answers.map((answer) => ({ content: JSON.stringify(answer) })));
}

describe('starting with the clarify switch off', () => {
  beforeEach(() => {
    useEndpoint(`${local.base}/unused/v1`);
  });

  it('stores the switch at once and names the go button after it', async () => {
    openFolder('/w/proj');
    core = installDeskCore([]);
    await mountDesk(page.root, core, seen);
    const go = byTestId(document, 'roduzazed-desk-go')!;
    expect(go.textContent).toBe('Continue');
    expect(go.hasAttribute('disabled')).toBe(true);
    setClarify(false);
    expect(localStorage.getItem(CLARIFY_KEY)).toBe('0');
    expect(go.textContent).toBe('Start Roduzazed');
    write('   ');
    expect(go.hasAttribute('disabled')).toBe(true);
  });

  it.each([
    ['no folder', null, true, 'Choose a workspace folder before activating Roduzazed.'],
    ['no folder and no model', null, false, 'Choose a workspace folder before activating Roduzazed.'],
    ['no model', '/w/proj', false, 'Connect an OpenRouter key or OpenAI-compatible endpoint and choose a model.'],
  ])('with %s refuses with its text and starts nothing', async (_name, folder, llm, message) => {
    openFolder(folder);
    if (!llm) useEndpoint(null);
    core = installDeskCore([]);
    await mountDesk(page.root, core, seen);
    setClarify(false);
    write('Add a login page');
    click(byTestId(document, 'roduzazed-desk-go'));
    await until(() => errorText() !== '', 'the error line');
    expect(errorText()).toBe(message);
    expect(core.starts).toEqual([]);
    expect(desk()?.dataset.phase).toBe('compose');
  });

  it('starts the draft in the open folder, holds the job, opens the sidebar and closes', async () => {
    openFolder('/w/proj');
    core = installDeskCore([]);
    await mountDesk(page.root, core, seen);
    setClarify(false);
    write('  Add a login page  ');
    click(byTestId(document, 'roduzazed-desk-go'));
    await until(() => seen.closes === 1, 'the desk closing');
    expect(core.starts).toHaveLength(1);
    expect(core.starts[0]).toMatchObject({
      projectFolder: '/w/proj',
      outcomeIntent: 'Add a login page',
      notesForCodingAgentSupervisor: '',
      provider: 'openai_compatible',
      model: 'fake-coder',
      attached: [],
    });
    expect(locks).toEqual([
      {
        locked: true,
        jobId: 'job-new',
        threadId: 'thread-a',
        threadIdB: 'thread-b',
        outcomeIntent: 'Add a login page',
        projectFolder: '/w/proj',
        status: 'running',
        runOwner: 'vantor_host',
      },
    ]);
    expect(isRoduzazedSidebarOpen()).toBe(true);
    expect(seen.started).toBe(1);
  });

  it('starts in the folder chosen on its chip, with the attached folders and their access', async () => {
    openFolder(null);
    core = installDeskCore([]);
    const picks = ['/w/picked', '/w/lib', '/w/picked'];
    core.shell.handle('vantor_pick_folder_path', () => picks.shift() ?? null);
    await mountDesk(page.root, core, seen);
    setClarify(false);
    const choose = document.querySelector<HTMLButtonElement>('[aria-label="Choose folder for this Roduzazed run"]')!;
    expect([choose.textContent, choose.title]).toEqual(['Choose folder', 'Choose a workspace folder']);
    click(choose);
    await until(() => buttonNamed(desk()!, 'picked') !== null, 'the chosen folder');
    click(buttonNamed(desk()!, 'picked'));
    click(buttonNamed(desk()!, 'Connect additional folder'));
    await until(() => buttonNamed(desk()!, 'Read Only') !== null, 'the attached folder');
    click(buttonNamed(desk()!, 'Read Only'));
    // Attaching the main folder again is ignored.
    click(buttonNamed(desk()!, 'Connect additional folder'));
    await until(() => picks.length === 0, 'the third pick');
    write('Add a login page');
    click(byTestId(document, 'roduzazed-desk-go'));
    await until(() => core.starts.length === 1, 'the start');
    expect(core.starts[0]).toMatchObject({ projectFolder: '/w/picked', attached: [{ folder: '/w/lib', isWritable: true }] });
  });

  it('shows why a folder could not be chosen', async () => {
    openFolder(null);
    core = installDeskCore([]);
    core.shell.handle('vantor_pick_folder_path', () => Promise.reject('The folder dialog is already open.'));
    await mountDesk(page.root, core, seen);
    click(document.querySelector('[aria-label="Choose folder for this Roduzazed run"]'));
    await until(() => errorText() !== '', 'the error line');
    expect(errorText()).toBe('The folder dialog is already open.');
  });

  it.each([
    ['the core refuses', () => Promise.reject('Workspace is busy.'), 'Workspace is busy.'],
    ['the chats are not seated apart', () => ({ jobId: 'j', threadId: 'same', threadIdB: 'same' }), 'Roduzazed start did not seat distinct coding chats.'],
  ])('shows the failure when %s and stays open', async (_name, answer, message) => {
    openFolder('/w/proj');
    core = installDeskCore([]);
    core.shell.handle('vantor_roduzazed_start', answer);
    await mountDesk(page.root, core, seen);
    setClarify(false);
    write('Add a login page');
    click(byTestId(document, 'roduzazed-desk-go'));
    await until(() => errorText() !== '', 'the error line');
    expect(errorText()).toBe(message);
    expect(desk()).not.toBeNull();
    expect(byTestId(document, 'roduzazed-desk-go')?.hasAttribute('disabled')).toBe(false);
    expect(locks).toEqual([]);
  });
});

describe('the brief review', () => {
  let name = '';
  beforeEach(() => {
    name = reviewLane();
    useEndpoint(`${local.base}/${name}/v1`);
    openFolder('/w/proj');
  });

  const two = [
    { id: 'api', label: 'The API' },
    { id: 'ui', label: 'The UI' },
  ];

  it('starts with the sharpened outcome when the goal is clear', async () => {
    core = installDeskCore([]);
    reviewAnswers({ ready: true, sharpened_outcome: 'A login page with tests.', questions: null });
    await mountDesk(page.root, core, seen);
    write('login');
    click(byTestId(document, 'roduzazed-desk-go'));
    // While the review runs the desk is busy: the go button thinks and the tabs are locked.
    expect(byTestId(document, 'roduzazed-desk-go')?.textContent).toBe('Thinking…');
    expect(['run', 'live', 'past'].map((id) => byTestId(document, `roduzazed-desk-tab-${id}`)?.hasAttribute('disabled'))).toEqual([true, true, true]);
    expect(byTestId(document, 'roduzazed-desk-goal')?.hasAttribute('disabled')).toBe(true);
    await until(() => core.starts.length === 1, 'the start');
    expect(core.starts[0]).toMatchObject({ outcomeIntent: 'A login page with tests.', notesForCodingAgentSupervisor: '' });
    // The core made the call with the endpoint's settings; the page called no endpoint itself.
    expect(core.sideCalls).toHaveLength(1);
    const request = core.sideCalls[0] as { llm: Record<string, unknown>; messages: { role: string; content: string }[]; responseFormat: any };
    expect(request.llm).toMatchObject({ provider: 'openai_compatible', endpoint: `${local.base}/${name}/v1/chat/completions`, model: 'fake-coder', apiKey: 'k' });
    expect(request.responseFormat.json_schema.name).toBe('roduzazed_brief_review');
    expect(request.messages[0].content).toContain('Roduzazed brief review');
    expect(request.messages[0].content.endsWith('OUTCOME DRAFT:\nlogin')).toBe(true);
    expect(local.requests.filter((entry) => entry.url.startsWith(`/${name}/`))).toEqual([]);
  });

  it.each([
    ['no options', [{ id: 'q', prompt: 'Which part?', options: [] }]],
    ['a single option', [{ id: 'q', prompt: 'Which part?', options: [{ id: 'api', label: 'The API' }] }]],
  ])('starts the draft at once when the questions have %s', async (_name, questions) => {
    core = installDeskCore([]);
    reviewAnswers({ ready: false, sharpened_outcome: null, questions });
    await mountDesk(page.root, core, seen);
    write('Make it better');
    click(byTestId(document, 'roduzazed-desk-go'));
    await until(() => core.starts.length === 1, 'the start');
    expect(core.starts[0]).toMatchObject({ outcomeIntent: 'Make it better', notesForCodingAgentSupervisor: '' });
    expect(listHumanGates()).toEqual([]);
  });

  it('asks the questions in the rail and starts the draft with the answers as notes', async () => {
    core = installDeskCore([]);
    reviewAnswers({
      ready: false,
      sharpened_outcome: 'ignored',
      questions: [
        { id: 'scope', prompt: 'Which part?', options: two },
        { id: 'done', prompt: 'Done when?', options: [{ id: 'tests', label: 'Tests pass' }, { id: 'ship', label: 'Shipped' }] },
      ],
    });
    await mountDesk(page.root, core, seen);
    write('Make it better');
    click(byTestId(document, 'roduzazed-desk-go'));
    const rail = () => document.querySelector('[aria-label="Clarifying questions"]');
    await until(() => rail() !== null, 'the questions rail');
    expect(listHumanGates()[0].threadId.startsWith('roduzazed-setup:')).toBe(true);
    expect(document.querySelector('[role=tablist]')).toBeNull();
    expect(byTestId(document, 'roduzazed-desk-goal')?.hasAttribute('disabled')).toBe(true);
    click(buttonNamed(rail()!, 'The UI'));
    click(buttonNamed(rail()!, 'Tests pass'));
    click(buttonNamed(rail()!, 'Submit'));
    await until(() => core.starts.length === 1, 'the start');
    expect(core.starts[0]).toMatchObject({ outcomeIntent: 'Make it better', notesForCodingAgentSupervisor: 'scope: The UI; done: Tests pass' });
  });

  it('drops the waiting questions when the desk closes', async () => {
    core = installDeskCore([]);
    reviewAnswers({ ready: false, sharpened_outcome: null, questions: [{ id: 'scope', prompt: 'Which part?', options: two }] });
    await mountDesk(page.root, core, seen);
    write('Make it better');
    click(byTestId(document, 'roduzazed-desk-go'));
    await until(() => listHumanGates().length === 1, 'the question gate');
    act(() => {
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    });
    expect(desk()).toBeNull();
    expect(listHumanGates()).toEqual([]);
    expect(core.starts).toEqual([]);
  });

  it('goes back to writing when the questions are dismissed', async () => {
    core = installDeskCore([]);
    reviewAnswers({ ready: false, sharpened_outcome: null, questions: [{ id: 'scope', prompt: 'Which part?', options: two }] });
    await mountDesk(page.root, core, seen);
    write('Make it better');
    click(byTestId(document, 'roduzazed-desk-go'));
    await until(() => document.querySelector('[aria-label="Clarifying questions"]') !== null, 'the questions rail');
    click(document.querySelector('[aria-label="Dismiss without answering"]'));
    await until(() => errorText() !== '', 'the error line');
    expect(errorText()).toBe('Answer the clarifying questions to continue.');
    expect(desk()?.dataset.phase).toBe('compose');
    expect(core.starts).toEqual([]);
  });

  it('shows a failed review and starts nothing', async () => {
    core = installDeskCore([]);
    const refusal = { failure: 'OpenAI-compatible endpoint error (500 Internal Server Error): upstream down' };
    core.sideAnswers.push(refusal, refusal);
    await mountDesk(page.root, core, seen);
    write('Make it better');
    click(byTestId(document, 'roduzazed-desk-go'));
    await until(() => errorText() !== '', 'the error line');
    expect(errorText()).toContain('upstream down');
    expect(desk()?.dataset.phase).toBe('compose');
    expect(core.starts).toEqual([]);
  });

  it('refuses a review without a runnable model', async () => {
    useEndpoint(null);
    core = installDeskCore([]);
    await mountDesk(page.root, core, seen);
    write('Make it better');
    click(byTestId(document, 'roduzazed-desk-go'));
    await until(() => errorText() !== '', 'the error line');
    expect(errorText()).toBe('Connect an OpenRouter key or OpenAI-compatible endpoint and choose a model.');
    expect(core.sideCalls).toEqual([]);
  });
});

