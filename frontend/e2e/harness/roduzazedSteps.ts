// The steps a person takes with Roduzazed jobs in the window: the header button and the sidebar,
// the desk's goal and go button, the run's rows and controls, the run view; and a recorder of the
// job events the page hears, to wait on what the core said.
import type { RunningApp } from './app';
import { waitFor, WebDriverError, type ElementRef } from './webdriver';

export const JOB_EVENTS = [
  'vantor://roduzazed-changed',
  'vantor://roduzazed-finished',
  'vantor://roduzazed-paused',
  'vantor://roduzazed-wake',
  'vantor://roduzazed-feed',
  'vantor://roduzazed-lite-finished',
  'vantor://roduzazed-lite-interject',
  'vantor://designer-started',
  'vantor://designer-finished',
  'vantor://host-turn-request',
];

export interface HeardEvent {
  name: string;
  payload: Record<string, any>;
}

/**
 * Starts recording the job events the page hears and the answers it sends to the core's host-turn
 * requests (again after each load of the page).
 */
export async function recordJobEvents(app: RunningApp): Promise<void> {
  await app.session.execute(
    `if (window.__jobEvents) return;
     window.__jobEvents = [];
     window.__turnReplies = [];
     const core = window.__QUORVEX__.core;
     const invoke = core.invoke.bind(core);
     core.invoke = (command, args) => {
       if (command === 'vantor_host_turn_reply') window.__turnReplies.push(args?.request ?? args);
       return invoke(command, args);
     };
     for (const name of arguments[0]) {
       for (const scope of ['window', 'global']) {
         window.__QUORVEX__.event.listen(name, (event) => window.__jobEvents.push({ name, scope, payload: event.payload }), { scope });
       }
     }`,
    JOB_EVENTS,
  );
}

/** The answers the page sent to the core's host-turn requests ({requestId, payload}), in order. */
export const turnReplies = (app: RunningApp) => app.session.execute<{ requestId: string; payload: Record<string, any> }[]>('return window.__turnReplies ?? [];');

/** The recorded events named `name` (each once: an event heard in both scopes counts once). */
export async function heard(app: RunningApp, name: string): Promise<HeardEvent[]> {
  const all = await app.session.execute<(HeardEvent & { scope: string })[]>('return window.__jobEvents ?? [];');
  const named = all.filter((event) => event.name === name);
  const scopes = new Set(named.map((event) => event.scope));
  const scope = scopes.has('global') ? 'global' : 'window';
  return named.filter((event) => event.scope === scope);
}

/** Waits until an event named `name` whose payload passes `match` was heard; its payload. */
export function waitHeard(app: RunningApp, name: string, match: (payload: Record<string, any>) => boolean = () => true, timeoutMs = 60000) {
  return waitFor(`the event ${name}`, async () => (await heard(app, name)).find((event) => match(event.payload))?.payload, timeoutMs);
}

export const byTestId = (id: string, extra = '') => `[data-testid="${id}"]${extra}`;

/**
 * Clicks what `find` finds; when the page draws it anew between the find and the click (a menu
 * opening renders its items again), finds it again and clicks that one.
 */
async function clickFound(app: RunningApp, what: string, find: () => Promise<ElementRef | null | undefined>, timeoutMs: number): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const element = await waitFor(what, find, Math.max(deadline - Date.now(), 0));
    try {
      await app.session.click(element as ElementRef);
      return;
    } catch (error) {
      if (!(error instanceof WebDriverError && error.code === 'stale element reference') || Date.now() > deadline) throw error;
    }
  }
}

export async function clickCss(app: RunningApp, css: string, what = css, timeoutMs = 30000): Promise<void> {
  await clickFound(app, what, () => app.session.find(css).catch(() => null), timeoutMs);
}

export async function clickText(app: RunningApp, css: string, text: string, timeoutMs = 30000): Promise<void> {
  await clickFound(app, `"${text}"`, () => app.session.findByText(css, text), timeoutMs);
}

export const exists = (app: RunningApp, css: string) => app.session.execute<boolean>('return document.querySelector(arguments[0]) !== null;', css);
export const attribute = (app: RunningApp, css: string, name: string) =>
  app.session.execute<string | null>('return document.querySelector(arguments[0])?.getAttribute(arguments[1]) ?? null;', css, name);
export const innerText = (app: RunningApp, css: string) => app.session.execute<string>(`return document.querySelector(arguments[0])?.innerText ?? '';`, css);

/** Whether the sidebar panel is shown. */
export const sidebarOpen = (app: RunningApp) => app.session.execute<boolean>(`const p = document.getElementById('roduzazed-sidebar-panel'); return !!p && p.getClientRects().length > 0;`);

/** Opens the sidebar from the header button (when it is closed). */
export async function openSidebar(app: RunningApp): Promise<void> {
  if (await sidebarOpen(app)) return;
  await clickCss(app, byTestId('roduzazed-sidebar-toggle'), 'the Roduzazed header button');
  await waitFor('the Roduzazed sidebar', () => sidebarOpen(app));
}

/** Opens the desk as a person does: the header button opens the sidebar, its "New Autonomous Goal" the desk. */
export async function openDesk(app: RunningApp): Promise<void> {
  await openSidebar(app);
  await clickText(app, '#roduzazed-sidebar-panel button', 'New Autonomous Goal');
  await waitFor('the Roduzazed desk', () => exists(app, byTestId('roduzazed-desk')));
}

/** Whether the desk's "Ask clarifying questions" switch is on. */
export const clarifyOn = (app: RunningApp) =>
  app.session.execute<boolean>(
    `const s = document.querySelector('[data-testid="roduzazed-desk-clarify"]'); if (!s) return false;
     return s.getAttribute('aria-checked') === 'true' || s.checked === true || s.querySelector('input')?.checked === true;`,
  );

/** Writes the goal in the open desk and presses the go button; the id of the job the window then lists. */
export async function startFromDesk(app: RunningApp, goal: string, { clarify }: { clarify: boolean }): Promise<void> {
  if ((await clarifyOn(app)) !== clarify) {
    await clickCss(app, byTestId('roduzazed-desk-clarify'));
    await waitFor('the clarify switch', async () => (await clarifyOn(app)) === clarify);
  }
  const goalBox = await waitFor('the goal box', () => app.session.find(byTestId('roduzazed-desk-goal')).catch(() => null));
  await app.session.click(goalBox as ElementRef);
  await app.session.type(goalBox as ElementRef, goal);
  await clickCss(app, byTestId('roduzazed-desk-go'));
}

/** The jobs the sidebar lists: id and status, in order. */
export const sidebarRows = (app: RunningApp) =>
  app.session.execute<{ id: string; status: string; text: string }[]>(
    `return Array.from(document.querySelectorAll('[data-testid="roduzazed-sidebar-row"]')).map((row) => ({ id: row.dataset.jobId ?? '', status: row.dataset.status ?? '', text: row.innerText }));`,
  );

export const rowCss = (jobId: string) => `[data-testid="roduzazed-sidebar-row"][data-job-id="${jobId}"]`;

/** Waits until the sidebar lists the job with this status. */
export function waitRowStatus(app: RunningApp, jobId: string, status: string, timeoutMs = 60000) {
  return waitFor(`the sidebar row of ${jobId} as ${status}`, async () => (await sidebarRows(app)).find((row) => row.id === jobId && row.status === status), timeoutMs);
}

/** A control of one sidebar row. */
export const rowControl = (jobId: string, testId: string) => `${rowCss(jobId)} ${byTestId(testId)}, ${rowCss(jobId)} ~ * ${byTestId(testId)}`;

/** The run view shown (its view state), or "" when none is. */
export const runViewState = (app: RunningApp) => app.session.execute<string>(`return document.querySelector('[data-testid="roduzazed-run-view"]')?.dataset.viewState ?? '';`);

/** The session cards of the window: status and job id, in order. */
export const sessionCards = (app: RunningApp) =>
  app.session.execute<{ status: string; jobId: string; text: string }[]>(
    `return Array.from(document.querySelectorAll('[data-testid="roduzazed-session-card"]')).map((card) => ({ status: card.dataset.status ?? '', jobId: card.dataset.jobId ?? '', text: card.innerText }));`,
  );

/** The job the desk just started: the newest job the core announced that is not among `known`. */
export function startedJob(app: RunningApp, known: string[]): Promise<{ id: string; threadId: string }> {
  return waitFor('the started job', async () => {
    for (const event of (await heard(app, 'vantor://roduzazed-changed')).reverse()) {
      const job = (event.payload.jobs ?? []).find((entry: Record<string, string>) => !known.includes(entry.id) && entry.threadId);
      if (job) return { id: job.id as string, threadId: job.threadId as string };
    }
    return null;
  });
}
