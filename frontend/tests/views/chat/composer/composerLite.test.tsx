import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { threadFeedItems } from '../../../../src/feed/feedStore';
import { llmSettingsController, LlmProvider } from '../../../../src/llm/LlmProvider';
import { isChatYolo, setChatYolo } from '../../../../src/turn/turnSettings';
import { Composer } from '../../../../src/views/chat/composer/Composer';
import { WorkspaceProvider } from '../../../../src/workspace/WorkspaceProvider';
import { installScriptedShell, settle, type ScriptedShell } from '../../../support/scriptedShell';
import { coreTable } from '../../../support/roduzazedTable';
import { testRoot } from '../../../support/testRoot';

let shell: ScriptedShell | null = null;
let chatCount = 0;

const page = testRoot({
  before() {
    localStorage.clear();
  },
  after() {
    shell?.uninstall();
    shell = null;
  },
});

afterEach(() => vi.restoreAllMocks());

interface Core {
  liteJobs?: { id: string; threadId: string; status: string }[];
  liteStart?: (args: Record<string, unknown>) => unknown;
}

/** A side chat composer with a folder (or none) in a desktop shell whose answers are scripted. */
async function mount(options: { folder?: string; core?: Core } = {}) {
  chatCount += 1;
  const chatId = `chat-${chatCount}`;
  const jobs = (options.core?.liteJobs ?? []).map((job) => ({ ...job, threadId: job.threadId || chatId, kind: 'lite', outcomeIntent: 'make it so', startedAtMs: 1 }));
  shell = installScriptedShell({
    vantor_desktop_platform: () => 'linux',
    vantor_roduzazed_snapshot: () => coreTable(jobs),
    vantor_roduzazed_lite_start: options.core?.liteStart ?? (() => ({ jobId: `lite-${chatId}` })),
    vantor_roduzazed_lite_interject: () => ({ ok: true }),
    vantor_roduzazed_cancel_job: () => ({ ok: true }),
    vantor_host_chat_turn_start: (args) => ({ ok: true, status: 'started', threadId: String((args.request as { threadId?: unknown }).threadId), turnId: 'turn-1', assistantText: '', turnReceipt: { mutationReceipts: [] } }),
  });
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  setChatYolo(chatId, false);
  const folder = options.folder ?? '/work/site';
  await act(async () => {
    page.root.render(
      <LlmProvider>
        <WorkspaceProvider>
          <Composer chatId={chatId} surface="side" folder={folder} />
        </WorkspaceProvider>
      </LlmProvider>,
    );
    await settle();
  });
  await act(async () => {
    llmSettingsController().setOpenRouterApiKey('sk-or-test');
    await settle();
  });
  // The key reaches the composer through the settings provider's own updates: under load that can
  // take more rounds than settle() gives, so wait until the composer says it can send.
  await act(async () => {
    await vi.waitFor(() => expect(box().placeholder).not.toMatch(/^(Choose a model|Connect a model)/));
  });
  return chatId;
}

const box = () => page.container.querySelector('[data-testid=composer-input]') as HTMLTextAreaElement;
const byTestId = (id: string) => page.container.querySelector(`[data-testid=${id}]`) as HTMLButtonElement | null;
const calls = (cmd: string) => shell!.calls.filter((call) => call.cmd === cmd).map((call) => call.args.request as Record<string, unknown>);

async function type(value: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!;
  await act(async () => {
    setter.call(box(), value);
    box().dispatchEvent(new Event('input', { bubbles: true }));
  });
}

async function press(key: string, extra: KeyboardEventInit = {}) {
  await act(async () => {
    box().dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...extra }));
    await settle();
  });
}

async function click(element: HTMLElement | null) {
  expect(element).not.toBeNull();
  await act(async () => {
    element!.click();
    await settle();
  });
}

type Step = ['type', string] | ['key', string, KeyboardEventInit?] | ['send'] | ['hint'] | ['cancel'];

async function run(steps: Step[]) {
  for (const step of steps) {
    if (step[0] === 'type') await type(step[1]);
    else if (step[0] === 'key') await press(step[1], step[2]);
    else if (step[0] === 'send') await click(byTestId('composer-send'));
    else if (step[0] === 'hint') await click(byTestId('composer-lite-hint'));
    else await click(page.container.querySelector('[data-testid=composer-briefing] button'));
  }
}

const state = () => ({
  draft: box().value,
  briefing: byTestId('composer-briefing') !== null,
  hint: byTestId('composer-lite-hint') !== null,
  ghost: page.container.querySelector('.composer-ghost')?.textContent ?? null,
  started: calls('vantor_roduzazed_lite_start').map((request) => request.triggerQuery),
  turns: calls('vantor_host_chat_turn_start').map((request) => request.text),
});

describe('the composer offers a Lite takeover', () => {
  const idle = { draft: '', briefing: false, hint: false, ghost: null, started: [], turns: [] };
  it.each<[string, Step[], Partial<ReturnType<typeof state>>]>([
    ['a partial mention shows its ghost and the hint', [['type', '@rod']], { draft: '@rod', hint: true, ghost: '@roduzazed' }],
    ['Tab on a lone partial mention enters briefing', [['type', '@rod'], ['key', 'Tab']], { briefing: true }],
    ['the right arrow accepts the ghost after a query', [['type', 'fix the build @rod'], ['key', 'ArrowRight']], { draft: 'fix the build @roduzazed', hint: true }],
    ['a draft opening with the mention and a blank enters briefing at once', [['type', '@roduzazed build it']], { briefing: true, draft: 'build it' }],
    ['the mention alone enters briefing and starts nothing', [['type', '@roduzazed'], ['key', 'Enter']], { briefing: true }],
    ['a send with a mention starts Lite with the text before it', [['type', 'make a landing page @roduzazed'], ['key', 'Enter']], { started: ['make a landing page'] }],
    ['a send with a partial mention as its last word starts Lite too', [['type', 'fix the   build @rod'], ['send']], { started: ['fix the build'] }],
    ['the hint enters briefing with the draft minus the mention', [['type', 'make a @roduzazed page'], ['hint']], { briefing: true, draft: 'make a page' }],
    ['a brief is handed over with its blanks collapsed', [['type', '@roduzazed '], ['type', '  the tests\n\n pass '], ['key', 'Enter']], { started: ['the tests pass'] }],
    ['an empty brief can be handed over', [['type', '@roduzazed '], ['send']], { started: [''] }],
    ['Escape leaves briefing', [['type', '@roduzazed keep this'], ['key', 'Escape']], { draft: 'keep this' }],
    ['Cancel leaves briefing', [['type', '@roduzazed '], ['cancel']], {}],
    ['a mention followed by more words is a plain message', [['type', '@rod and then'], ['key', 'Enter']], { turns: ['@rod and then'] }],
  ])('%s', async (_name, steps, expected) => {
    await mount();
    await run(steps);
    expect(state()).toEqual({ ...idle, ...expected });
  });

  it('after a start the box is empty, YOLO is on for the chat and goes back once the job has left', async () => {
    const chatId = await mount();
    await run([['type', 'ship it @roduzazed'], ['key', 'Enter']]);
    expect(calls('vantor_roduzazed_lite_start')).toEqual([{ threadId: chatId, triggerQuery: 'ship it', workspaceRoot: '/work/site', apiKey: 'sk-or-test', model: expect.any(String), provider: 'openrouter', wakeToolPrefs: expect.any(Object) }]);
    expect(isChatYolo(chatId)).toBe(true);
    expect(state()).toMatchObject({ draft: '', briefing: false });
    const cards = threadFeedItems(chatId).filter((item) => item.metadata?.specialtyKind === 'roduzazed_session');
    expect(cards.map((card) => [card.id, card.payload])).toEqual([
      [
        `${chatId}:roduzazed-session:lite-${chatId}:start`,
        expect.objectContaining({ status: 'started', jobKind: 'lite', jobId: `lite-${chatId}`, summary: 'ship it', outcomeIntent: 'ship it', briefing: 'ship it', projectFolder: '/work/site' }),
      ],
    ]);
    const live = [{ id: `lite-${chatId}`, threadId: chatId, kind: 'lite', status: 'running', startedAtMs: 1 }];
    shell!.handle('vantor_roduzazed_snapshot', () => coreTable(live));
    await act(async () => {
      shell!.emit('vantor://roduzazed-changed', coreTable(live));
      await settle();
    });
    expect(box().placeholder).toBe('Interject to Roduzazed…');
    expect(isChatYolo(chatId)).toBe(true);
    shell!.handle('vantor_roduzazed_snapshot', () => ({ runningCount: 0, jobs: [] }));
    await act(async () => {
      shell!.emit('vantor://roduzazed-changed', coreTable([{ ...live[0], status: 'done' }]));
      await settle();
    });
    expect(box().placeholder).not.toBe('Interject to Roduzazed…');
    expect(isChatYolo(chatId)).toBe(false);
  });

  it('a failed start keeps the brief in the box and YOLO as it was', async () => {
    const chatId = await mount({ core: { liteStart: () => Promise.reject('No model seated.') } });
    await run([['type', '@roduzazed '], ['type', 'the brief'], ['send']]);
    expect(state()).toMatchObject({ draft: 'the brief', briefing: true, started: ['the brief'] });
    expect(isChatYolo(chatId)).toBe(false);
    expect(threadFeedItems(chatId)).toEqual([]);
    expect(console.warn).toHaveBeenCalledWith('[roduzazed-lite] Start failed:', 'No model seated.');
  });

  it('a chat without a folder offers no takeover', async () => {
    await mount({ folder: '' });
    await run([['type', 'ship it @rod']]);
    expect(state()).toMatchObject({ hint: false, ghost: null });
    await run([['key', 'Tab'], ['key', 'Enter']]);
    expect(state()).toEqual({ draft: '', briefing: false, hint: false, ghost: null, started: [], turns: ['ship it @rod'] });
  });
});

describe('the composer of a chat that Lite runs', () => {
  it.each<[string, Step[], { text: string; now: boolean }[]]>([
    ['Enter interjects after the current turn', [['type', 'use blue'], ['key', 'Enter']], [{ text: 'use blue', now: false }]],
    ['Alt+Enter interjects now', [['type', 'stop that'], ['key', 'Enter', { altKey: true }]], [{ text: 'stop that', now: true }]],
    ['Ctrl+Enter interjects now', [['type', 'stop that'], ['key', 'Enter', { ctrlKey: true }]], [{ text: 'stop that', now: true }]],
    ['Ctrl+Meta+Enter is no command key on Linux', [['type', 'later'], ['key', 'Enter', { ctrlKey: true, metaKey: true }]], [{ text: 'later', now: false }]],
    ['the send button interjects after the turn', [['type', 'later'], ['send']], [{ text: 'later', now: false }]],
    ['a mention is only words to Lite', [['type', 'again @roduzazed'], ['key', 'Enter']], [{ text: 'again @roduzazed', now: false }]],
    ['an empty box sends nothing', [['key', 'Enter']], []],
  ])('%s', async (_name, steps, interjections) => {
    const chatId = await mount({ core: { liteJobs: [{ id: 'lite-live', threadId: '', status: 'running' }] } });
    await run(steps);
    expect(calls('vantor_roduzazed_lite_interject').map((request) => ({ text: request.text, now: request.now }))).toEqual(interjections);
    expect(calls('vantor_roduzazed_lite_interject').every((request) => request.jobId === 'lite-live')).toBe(true);
    expect(state()).toMatchObject({ draft: '', briefing: false, hint: false, started: [], turns: [] });
    expect(isChatYolo(chatId)).toBe(true);
  });

  it('shows the interject texts and the Now and Take control buttons', async () => {
    await mount({ core: { liteJobs: [{ id: 'lite-live', threadId: '', status: 'cancelling' }] } });
    expect(box().placeholder).toBe('Interject to Roduzazed…');
    expect(byTestId('composer-send')?.title).toBe('Interject · Roduzazed hears this after the current turn');
    expect(byTestId('composer-interject-now')?.title).toBe('Interject now — cut the current turn');
    expect(byTestId('composer-interject-now')?.disabled).toBe(true);
    await type('cut it');
    await click(byTestId('composer-interject-now'));
    expect(calls('vantor_roduzazed_lite_interject')).toMatchObject([{ jobId: 'lite-live', text: 'cut it', now: true }]);
    await click(byTestId('composer-take-control'));
    expect(calls('vantor_roduzazed_cancel_job')).toEqual([{ jobId: 'lite-live' }]);
  });

  it('a Lite job of another chat leaves this one offering a takeover', async () => {
    await mount({ core: { liteJobs: [{ id: 'lite-other', threadId: 'chat-elsewhere', status: 'running' }] } });
    expect(byTestId('composer-take-control')).toBeNull();
    await type('@rod');
    expect(state()).toMatchObject({ hint: true });
  });
});
