import { act } from 'react';
import { beforeEach, describe, expect, it } from 'vitest';

import { coreTable } from '../../support/roduzazedTable';
import { testRoot } from '../../support/testRoot';
import {
  allByTestId,
  buttonNamed,
  byTestId,
  click,
  desk,
  doneJob as done,
  installDeskCore,
  mountDesk,
  openFolder,
  pausedJob as paused,
  runningJob as running,
  tabOf,
  until,
  write,
  type DeskCore,
  type DeskSeen,
} from './deskHarness';

let core: DeskCore;
const seen: DeskSeen = { closes: 0, started: 0 };

const page = testRoot({
  before() {
    localStorage.clear();
    seen.closes = 0;
    seen.started = 0;
  },
  after() {
    core?.shell.uninstall();
  },
});

describe('opening the desk', () => {
  beforeEach(() => {
    openFolder('/w/proj');
  });

  it.each([
    ['no job', [], 'run'],
    ['only finished jobs', [done('job-1', 2)], 'run'],
    ['a paused job', [paused], 'live'],
    ['a running job', [running, done('job-2', 1)], 'live'],
  ])('with %s opens the %s tab', async (_name, jobs, tab) => {
    core = installDeskCore(jobs);
    await mountDesk(page.root, core, seen);
    expect(tabOf()).toBe(tab);
    expect(byTestId(document, 'roduzazed-desk-tab-live')?.hasAttribute('disabled')).toBe(tab !== 'live');
  });

  it.each([
    ['finishes, to the past tab', [done('job-running', 0)], 'past'],
    ['is gone without a trace, to the new tab', [], 'run'],
  ])('leaves the live tab when the last live job %s', async (_name, after, tab) => {
    core = installDeskCore([running]);
    await mountDesk(page.root, core, seen);
    expect(tabOf()).toBe('live');
    expect(allByTestId(document, 'roduzazed-run-card').map((card) => card.dataset.jobId)).toEqual(['job-running']);
    core.jobs = after;
    await act(async () => core.shell.emit('vantor://roduzazed-changed', coreTable(after)));
    await until(() => tabOf() === tab, `the ${tab} tab`);
  });

  it('keeps the live tab when the last running job is paused (it is held)', async () => {
    core = installDeskCore([running]);
    await mountDesk(page.root, core, seen);
    const held = { ...running, status: 'paused' };
    core.jobs = [held];
    await act(async () => core.shell.emit('vantor://roduzazed-changed', coreTable([held])));
    await until(() => allByTestId(document, 'roduzazed-run-card')[0]?.dataset.status === 'paused', 'the held card');
    expect(tabOf()).toBe('live');
  });

  it('starts from a fresh draft every time and closes on Escape', async () => {
    core = installDeskCore([]);
    await mountDesk(page.root, core, seen);
    write('Something half written');
    act(() => {
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    });
    expect(desk()).toBeNull();
    expect(seen.closes).toBe(1);
  });
});

describe('the live tab', () => {
  it('pauses a running job from its card and marks a copied task', async () => {
    openFolder('/w/proj');
    core = installDeskCore([running]);
    await mountDesk(page.root, core, seen);
    const card = allByTestId(document, 'roduzazed-run-card')[0];
    expect(card.textContent).toContain('Live goal');
    expect(card.textContent).toContain('Live·1h ago·proj');
    click(card.querySelector('[aria-label="Pause this Roduzazed run"]'));
    await until(() => core.shell.calls.some((call) => call.cmd === 'vantor_roduzazed_pause_job'), 'the pause');
    expect(core.shell.calls.find((call) => call.cmd === 'vantor_roduzazed_pause_job')?.args).toEqual({ request: { jobId: 'job-running' } });
    await until(() => buttonNamed(card, 'Copy task')?.disabled === false, 'the pause to end');
    const copied: string[] = [];
    Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText: async (value: string) => void copied.push(value) } });
    click(buttonNamed(card, 'Copy task'));
    expect(buttonNamed(card, 'Copied')).not.toBeNull();
    await until(() => copied.length === 1, 'the copy');
    expect(copied).toEqual(['Live goal']);
  });
});

describe('the past tab', () => {
  it('moves the delete confirmation to the row clicked last, and deletes on the second click', async () => {
    openFolder('/w/proj');
    core = installDeskCore([done('job-1', 1), done('job-2', 2)]);
    await mountDesk(page.root, core, seen);
    click(byTestId(document, 'roduzazed-desk-tab-past'));
    const row = (id: string) => allByTestId(document, 'roduzazed-past-row').find((entry) => entry.dataset.jobId === id)!;
    expect(allByTestId(document, 'roduzazed-past-row').map((entry) => entry.dataset.jobId)).toEqual(['job-1', 'job-2']);
    expect(row('job-1').textContent).toContain('Summary job-1');
    click(buttonNamed(row('job-1'), 'Delete'));
    expect(buttonNamed(row('job-1'), 'Confirm?')).not.toBeNull();
    click(buttonNamed(row('job-2'), 'Delete'));
    expect(buttonNamed(row('job-1'), 'Delete')).not.toBeNull();
    expect(buttonNamed(row('job-2'), 'Confirm?')).not.toBeNull();
    click(buttonNamed(row('job-2'), 'Confirm?'));
    await until(() => allByTestId(document, 'roduzazed-past-row').length === 1, 'the row going');
    expect(allByTestId(document, 'roduzazed-past-row')[0].dataset.jobId).toBe('job-1');
    expect(core.shell.calls.find((call) => call.cmd === 'vantor_desktop_brain_delete_threads')?.args).toMatchObject({
      args: expect.objectContaining({ threadIds: ['job-2-a', 'job-2-b'] }),
    });
  });
});
