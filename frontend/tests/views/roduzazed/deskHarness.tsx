// What the desk and sidebar view tests share: the scripted shell answering
// the Roduzazed commands from a job list and the page's model calls (made by
// the core in the desktop) from a queue, a fresh job store, the window's open
// folder and the page's LLM settings, and small DOM helpers.
import { act, useState } from 'react';
import type { Root } from 'react-dom/client';

import { setChatModelPreference } from '../../../src/llm/chatModelPreference';
import { entryKey } from '../../../src/llm/endpoints';
import { LlmProvider, llmSettingsController } from '../../../src/llm/LlmProvider';
import { createRoduzazedJobStore, type RoduzazedJobStore } from '../../../src/roduzazed/jobStore';
import { RoduzazedDesk } from '../../../src/views/roduzazed/desk/RoduzazedDesk';
import { workspaceStore } from '../../../src/workspace/store';
import { installScriptedShell, type ScriptedShell } from '../../support/scriptedShell';
import { coreTable, type JobEntryFields } from '../../support/roduzazedTable';

export interface DeskCore {
  shell: ScriptedShell;
  store: RoduzazedJobStore;
  /** The jobs the next snapshots list. */
  jobs: JobEntryFields[];
  starts: Record<string, unknown>[];
  /** The page's model calls the core was asked to make (`vantor_llm_side_call` requests), in order. */
  sideCalls: Record<string, unknown>[];
  /** The core's next answers to them: a reply's content, or a failure text the core rejects with. */
  sideAnswers: ({ content: string } | { failure: string })[];
}

export function installDeskCore(jobs: JobEntryFields[] = []): DeskCore {
  const core: DeskCore = { shell: null as unknown as ScriptedShell, store: null as unknown as RoduzazedJobStore, jobs, starts: [], sideCalls: [], sideAnswers: [] };
  core.shell = installScriptedShell({
    vantor_roduzazed_snapshot: () => coreTable(core.jobs, core.jobs.filter((job) => job.status === 'running').length),
    vantor_roduzazed_start: (args) => {
      core.starts.push(args.request as Record<string, unknown>);
      return { jobId: 'job-new', threadId: 'thread-a', threadIdB: 'thread-b' };
    },
    vantor_desktop_brain_delete_threads: () => null,
    vantor_desktop_brain_archive_thread: () => null,
    vantor_roduzazed_pause_job: () => ({ ok: true }),
    vantor_llm_side_call: (args) => {
      core.sideCalls.push(args.request as Record<string, unknown>);
      const answer = core.sideAnswers.shift();
      if (!answer) return Promise.reject('vantor.provider_connect:no scripted answer');
      if ('failure' in answer) return Promise.reject(answer.failure);
      return { content: answer.content, reasoning: '', model: 'fake-coder', finishReason: 'stop', usage: { promptTokens: 10, completionTokens: 5, totalTokens: 15, cachedTokens: 0, cost: 0 } };
    },
  });
  core.store = createRoduzazedJobStore({ warn: () => {} });
  return core;
}

export function openFolder(rootPath: string | null): void {
  workspaceStore.publish({ ...workspaceStore.get(), desktopWorkspace: rootPath ? { active: true, rootPath } : null });
}

/** The page's settings: a runnable OpenAI-compatible endpoint, or OpenRouter without a key. */
export function useEndpoint(endpoint: string | null): void {
  const controller = llmSettingsController();
  if (endpoint) {
    const entry = { id: 'local', label: 'Local', endpoint, model: 'fake-coder', apiKey: 'k' };
    controller.setOpenAICompatibleProvider(entry);
    setChatModelPreference('', { provider: 'openai_compatible', providerId: entryKey(entry), model: 'fake-coder' });
  } else {
    controller.clearOpenRouterApiKey();
    controller.useOpenRouterProvider();
    setChatModelPreference('', { provider: 'openrouter', providerId: 'openrouter', model: 'some/model' });
  }
}

/** Lets the page and the local servers run until `check` holds; fails after a bounded number of rounds. */
export async function until(check: () => boolean, what: string): Promise<void> {
  for (let round = 0; round < 600; round += 1) {
    if (check()) return;
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 5));
    });
  }
  throw new Error(`never came: ${what}`);
}

export function typeInto(element: HTMLTextAreaElement, value: string): void {
  const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!;
  act(() => {
    setter.call(element, value);
    element.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

export function click(element: Element | null | undefined): void {
  if (!element) throw new Error('nothing to click');
  act(() => {
    element.dispatchEvent(new MouseEvent('click', { bubbles: true, clientX: 10, clientY: 20 }));
  });
}

export const byTestId = (root: ParentNode, id: string) => root.querySelector<HTMLElement>(`[data-testid="${id}"]`);
export const allByTestId = (root: ParentNode, id: string) => Array.from(root.querySelectorAll<HTMLElement>(`[data-testid="${id}"]`));
export const buttonNamed = (root: ParentNode, label: string) =>
  Array.from(root.querySelectorAll<HTMLButtonElement>('button')).find((button) => button.textContent?.trim() === label) ?? null;

export const HOUR = 3_600_000;

/** What a mounted desk reported: its closings and starts. */
export interface DeskSeen {
  closes: number;
  started: number;
}

function DeskUnderTest({ core, seen }: { core: DeskCore; seen: DeskSeen }) {
  const [open, setOpen] = useState(true);
  return (
    <RoduzazedDesk
      open={open}
      store={core.store}
      onClose={() => {
        seen.closes += 1;
        setOpen(false);
      }}
      onStarted={() => (seen.started += 1)}
    />
  );
}

/** Mounts an open desk over `core` and waits for its opening snapshots. */
export async function mountDesk(root: Root, core: DeskCore, seen: DeskSeen): Promise<void> {
  await act(async () => {
    root.render(
      <LlmProvider>
        <DeskUnderTest core={core} seen={seen} />
      </LlmProvider>,
    );
  });
  await until(
    () => byTestId(document, 'roduzazed-desk')?.dataset.tab !== undefined && core.shell.calls.filter((c) => c.cmd === 'vantor_roduzazed_snapshot').length >= 2,
    'the opening snapshots',
  );
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

export const desk = () => byTestId(document, 'roduzazed-desk');
export const tabOf = () => desk()?.dataset.tab;
export const errorText = () => byTestId(document, 'roduzazed-desk-error')?.textContent ?? '';

export function write(goal: string): void {
  typeInto(byTestId(document, 'roduzazed-desk-goal') as HTMLTextAreaElement, goal);
}

export function setClarify(on: boolean): void {
  const box = byTestId(document, 'roduzazed-desk-clarify') as HTMLInputElement;
  if (box.checked !== on) click(box);
}

const now = Date.now();
export const pausedJob = { id: 'job-paused', status: 'paused', outcomeIntent: 'Held goal', projectFolder: '/w/proj', threadId: 'ta', threadIdB: 'tb', startedAtMs: now - HOUR };
export const runningJob = { id: 'job-running', status: 'running', outcomeIntent: 'Live goal', projectFolder: '/w/proj', threadId: 'tc', threadIdB: 'td', startedAtMs: now - HOUR };
export const doneJob = (id: string, hoursAgo: number) => ({
  id,
  status: 'done',
  outcomeIntent: `Goal ${id}`,
  summary: `Summary ${id}`,
  projectFolder: '/w/proj',
  threadId: `${id}-a`,
  threadIdB: `${id}-b`,
  startedAtMs: now - (hoursAgo + 1) * HOUR,
  finishedAtMs: now - hoursAgo * HOUR,
});
