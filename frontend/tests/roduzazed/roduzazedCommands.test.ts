import { afterEach, describe, expect, it, vi } from 'vitest';

import {
  cancelAllRoduzazedJobs,
  cancelRoduzazedJob,
  fetchRoduzazedSnapshot,
  interjectRoduzazedLite,
  markRoduzazedCodingReady,
  pauseRoduzazedJob,
  resumeRoduzazedJob,
  roduzazedFailureText,
  roduzazedSealExists,
  setRoduzazedLiteBriefing,
  startRoduzazedJob,
  startRoduzazedLite,
  subscribeRoduzazedEvents,
  type RoduzazedEvent,
} from '../../src/roduzazed/roduzazedCommands';
import { coreReport, coreTable, coreWake } from '../support/roduzazedTable';
import { installScriptedShell, settle, type ScriptedShell } from '../support/scriptedShell';

let shell: ScriptedShell | null = null;

afterEach(() => {
  shell?.uninstall();
  shell = null;
  vi.restoreAllMocks();
});

const desktop = (handlers: Record<string, (args: Record<string, unknown>) => unknown> = {}) => {
  shell = installScriptedShell(handlers);
  return shell;
};
const sent = (cmd: string) => shell!.calls.filter((c) => c.cmd === cmd).map((c) => c.args);

const START = { projectFolder: ' /w/app ', outcomeIntent: ' ship it ', apiKey: 'k', model: 'm' };

describe('outside the desktop shell', () => {
  it.each([
    ['start', () => startRoduzazedJob(START), 'Roduzazed requires the Quorvex desktop app.'],
    ['pause', () => pauseRoduzazedJob('j1'), 'Roduzazed requires the Quorvex desktop app.'],
    ['resume', () => resumeRoduzazedJob({ jobId: 'j1', projectFolder: '/w' }), 'Roduzazed requires the Quorvex desktop app.'],
    ['Lite start', () => startRoduzazedLite({ threadId: 't', triggerQuery: 'q' }), 'Roduzazed Lite requires the Quorvex desktop app.'],
    ['briefing', () => setRoduzazedLiteBriefing('j1', 'b'), 'Roduzazed Lite requires the Quorvex desktop app.'],
    ['interject', () => interjectRoduzazedLite({ jobId: 'j1', text: 'hi' }), 'Roduzazed Lite requires the Quorvex desktop app.'],
  ])('%s refuses', async (_name, run, message) => {
    await expect(run()).rejects.toThrow(message);
  });

  it('the others answer empty', async () => {
    expect(await cancelAllRoduzazedJobs()).toBe(0);
    expect(await cancelRoduzazedJob('')).toBe(0);
    expect(await roduzazedSealExists('j1', '/w')).toBe(false);
    expect(await fetchRoduzazedSnapshot()).toEqual({ runningCount: 0, jobs: [] });
  });
});

describe('the checks before the core is asked', () => {
  it.each([
    ['cancel', () => cancelRoduzazedJob('  '), 'jobId is required.'],
    ['pause', () => pauseRoduzazedJob(''), 'jobId is required.'],
    ['resume', () => resumeRoduzazedJob({ jobId: ' ', projectFolder: '/w' }), 'jobId is required.'],
    ['Lite start', () => startRoduzazedLite({ threadId: ' ', triggerQuery: 'q' }), 'threadId is required.'],
    ['briefing without job', () => setRoduzazedLiteBriefing('', 'b'), 'jobId is required.'],
    ['empty briefing', () => setRoduzazedLiteBriefing('j1', '  '), 'Briefing cannot be empty.'],
    ['interject without job', () => interjectRoduzazedLite({ jobId: '', text: 'hi' }), 'jobId is required.'],
    ['empty interjection', () => interjectRoduzazedLite({ jobId: 'j1', text: ' \n ' }), 'Interject text is required.'],
  ])('%s', async (_name, run, message) => {
    desktop();
    await expect(run()).rejects.toThrow(message);
    expect(shell!.calls).toEqual([]);
  });
});

describe('start', () => {
  it('sends the trimmed request with only the optional fields that are set', async () => {
    desktop({ vantor_roduzazed_start: () => ({ jobId: 'j1', threadId: 't-a', threadIdB: 't-b' }) });
    const started = await startRoduzazedJob({
      ...START,
      notesForCodingAgentSupervisor: ' notes ',
      endpoint: ' ',
      byokKey: 'byok',
      attached: [{ folder: ' /w/lib ', isWritable: true }, { folder: '' }, { folder: '/w/docs' }],
    });
    expect(started).toMatchObject({ jobId: 'j1', threadId: 't-a', threadIdB: 't-b' });
    expect(sent('vantor_roduzazed_start')).toEqual([
      {
        request: {
          projectFolder: '/w/app',
          outcomeIntent: 'ship it',
          notesForCodingAgentSupervisor: 'notes',
          apiKey: 'k',
          model: 'm',
          provider: 'openrouter',
          byokKey: 'byok',
          attached: [
            { folder: '/w/lib', isWritable: true },
            { folder: '/w/docs', isWritable: false },
          ],
        },
      },
    ]);
  });

  it.each([
    ['the answer as the core writes it', { kind: 'codingRoduzazedStarted', jobId: 'j1', status: 'running', source: 'vantor_roduzazed', threadId: 't-a', threadIdB: 't-b' }, null],
    // Outside a production build an answer with a key the core's record does not name is refused, naming it.
    ['snake_case ids, which the core does not write', { job_id: 'j1', thread_id: 't-a', thread_id_b: 't-b' }, 'has a key its record does not name: job_id'],
    ['equal thread ids', { jobId: 'j1', threadId: 't-a', threadIdB: 't-a' }, 'Roduzazed start did not seat distinct coding chats.'],
    ['a missing thread B', { jobId: 'j1', threadId: 't-a' }, 'Roduzazed start did not seat distinct coding chats.'],
    ['no answer', null, 'Roduzazed start did not seat distinct coding chats.'],
  ])('checks the seated chats: %s', async (_name, answer, message) => {
    desktop({ vantor_roduzazed_start: () => answer });
    const run = startRoduzazedJob(START);
    if (message) await expect(run).rejects.toThrow(message);
    else await expect(run).resolves.toMatchObject({ jobId: 'j1', threadId: 't-a', threadIdB: 't-b' });
  });
});

describe('failure texts', () => {
  it.each([
    ['a text', 'Model not found.', 'Model not found.'],
    ['a message member', { message: 'Quota reached.' }, 'Quota reached.'],
    ['an Error', new Error('Boom.'), 'Boom.'],
    ['an object as JSON', { code: 7 }, '{"code":7}'],
    ['an empty object', {}, 'Roduzazed could not start.'],
    ['an empty text', '  ', 'Roduzazed could not start.'],
    ['a number as JSON', 5, '5'],
    ['undefined', undefined, 'Roduzazed could not start.'],
    ['null', null, 'Roduzazed could not start.'],
  ])('start and resume read %s', async (_name, reason, message) => {
    desktop({ vantor_roduzazed_start: () => Promise.reject(reason), vantor_roduzazed_resume_job: () => Promise.reject(reason) });
    await expect(startRoduzazedJob(START)).rejects.toThrow(message);
    const resumeMessage = message === 'Roduzazed could not start.' ? 'Roduzazed could not resume that job.' : message;
    await expect(resumeRoduzazedJob({ jobId: 'j1', projectFolder: '/w' })).rejects.toThrow(resumeMessage);
  });

  it.each([
    ['Lite start', 'vantor_roduzazed_lite_start', () => startRoduzazedLite({ threadId: 't', triggerQuery: '' }), 'Roduzazed Lite could not start.'],
    ['briefing', 'vantor_roduzazed_lite_set_briefing', () => setRoduzazedLiteBriefing('j1', 'b'), 'Could not update the Roduzazed briefing.'],
    ['interject', 'vantor_roduzazed_lite_interject', () => interjectRoduzazedLite({ jobId: 'j1', text: 'x' }), 'Could not interject to Roduzazed.'],
  ])('%s does not read an object as JSON', async (_name, cmd, run, fallback) => {
    desktop({ [cmd]: () => Promise.reject({ code: 7 }) });
    await expect(run()).rejects.toThrow(fallback);
    desktop({ [cmd]: () => Promise.reject('Job is not Lite.') });
    await expect(run()).rejects.toThrow('Job is not Lite.');
  });

  it('an object that cannot be written as JSON gives the fallback', () => {
    const loop: Record<string, unknown> = {};
    loop.self = loop;
    expect(roduzazedFailureText(loop, 'fallback', true)).toBe('fallback');
  });
});

describe('the other wrappers', () => {
  it('resume sends the thread (null when empty) and only the optional fields that are set', async () => {
    desktop({ vantor_roduzazed_resume_job: () => ({ jobId: 'j1' }) });
    expect(await resumeRoduzazedJob({ jobId: ' j1 ', projectFolder: '/w', threadId: ' ', apiKey: 'k', model: 'm', endpoint: 'http://127.0.0.1:9/v1', provider: 'openai_compatible' })).toMatchObject({ jobId: 'j1' });
    await resumeRoduzazedJob({ jobId: 'j1', projectFolder: '/w', threadId: 't-a', byokKey: 'b' });
    expect(sent('vantor_roduzazed_resume_job')).toEqual([
      { request: { jobId: 'j1', projectFolder: '/w', threadId: null, apiKey: 'k', model: 'm', provider: 'openai_compatible', endpoint: 'http://127.0.0.1:9/v1' } },
      { request: { jobId: 'j1', projectFolder: '/w', threadId: 't-a', apiKey: '', model: '', provider: 'openrouter', byokKey: 'b' } },
    ]);
  });

  it('Lite start and interject read the chat’s provider record', async () => {
    const started = { kind: 'codingRoduzazedLiteStarted', jobId: 'L1', status: 'running', source: 'vantor_roduzazed', threadId: 'chat', jobKind: 'lite' };
    desktop({ vantor_roduzazed_lite_start: () => started, vantor_roduzazed_lite_interject: () => null });
    const prefs = { houseBrowser: true };
    expect(await startRoduzazedLite({ threadId: ' chat ', triggerQuery: ' fix  it ', workspaceRoot: '/w', llm: { api_key: 'k', model: 'm', byok_key: 'b' }, wakeToolPrefs: prefs })).toMatchObject({ jobId: 'L1' });
    await startRoduzazedLite({ threadId: 'chat', triggerQuery: '', workspaceRoot: ' ' });
    await interjectRoduzazedLite({ jobId: 'L1', text: ' wait ', now: true, llm: { apiKey: 'k', model: 'm', provider: 'openai_compatible', endpoint: 'http://127.0.0.1:9/v1' } });
    expect(sent('vantor_roduzazed_lite_start')).toEqual([
      { request: { threadId: 'chat', triggerQuery: 'fix  it', workspaceRoot: '/w', apiKey: 'k', model: 'm', provider: 'openrouter', byokKey: 'b', wakeToolPrefs: prefs } },
      { request: { threadId: 'chat', triggerQuery: '', apiKey: '', model: '', provider: 'openrouter' } },
    ]);
    expect(sent('vantor_roduzazed_lite_interject')).toEqual([
      { request: { jobId: 'L1', text: 'wait', now: true, apiKey: 'k', model: 'm', provider: 'openai_compatible', endpoint: 'http://127.0.0.1:9/v1' } },
    ]);
  });

  it('pause, cancel, briefing and the ready mark send their requests', async () => {
    desktop({
      vantor_roduzazed_pause_job: () => 1,
      vantor_roduzazed_cancel_job: () => 1,
      vantor_roduzazed_cancel: () => 3,
      vantor_roduzazed_lite_set_briefing: () => null,
      vantor_roduzazed_coding_ready: () => null,
    });
    expect(await pauseRoduzazedJob(' j1 ')).toBe(1);
    expect(await cancelRoduzazedJob('j2')).toBe(1);
    expect(await cancelAllRoduzazedJobs()).toBe(3);
    await setRoduzazedLiteBriefing('j3', ' new brief ');
    await markRoduzazedCodingReady(null);
    await markRoduzazedCodingReady('/w');
    expect(shell!.calls.map((c) => [c.cmd, c.args])).toEqual([
      ['vantor_roduzazed_pause_job', { request: { jobId: 'j1' } }],
      ['vantor_roduzazed_cancel_job', { request: { jobId: 'j2' } }],
      ['vantor_roduzazed_cancel', {}],
      ['vantor_roduzazed_lite_set_briefing', { request: { jobId: 'j3', briefing: 'new brief' } }],
      ['vantor_roduzazed_coding_ready', { request: { ready: true, workspaceRoot: '' } }],
      ['vantor_roduzazed_coding_ready', { request: { ready: true, workspaceRoot: '/w' } }],
    ]);
  });

  it('a failed ready mark is only logged', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    desktop({ vantor_roduzazed_coding_ready: () => Promise.reject('nope') });
    await expect(markRoduzazedCodingReady('/w')).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledWith('[roduzazed-coding] failed to mark window ready:', 'nope');
  });

  it.each([
    ['the core says so', true, 'j1', '/w', true],
    ['the core says no', false, 'j1', '/w', false],
    ['the core answers something else', 'yes', 'j1', '/w', false],
    ['the command fails', new Error('x'), 'j1', '/w', false],
    ['no job id', true, ' ', '/w', false],
    ['no folder', true, 'j1', '', false],
  ])('a seal exists when %s: %s', async (_name, answer, jobId, folder, want) => {
    desktop({ vantor_roduzazed_seal_exists: () => (answer instanceof Error ? Promise.reject(answer) : answer) });
    expect(await roduzazedSealExists(jobId, folder)).toBe(want);
  });

  it('the snapshot is normalised: a job without an id is dropped', async () => {
    desktop({
      vantor_roduzazed_snapshot: () => coreTable([{ id: 'j1', status: 'cancelled' }, { id: ' ', status: 'running' }], 1),
    });
    const snapshot = await fetchRoduzazedSnapshot();
    expect(snapshot.runningCount).toBe(1);
    expect(snapshot.jobs.map((job) => [job.id, job.status])).toEqual([['j1', 'cancelled']]);
  });
});

describe('the job events', () => {
  it('calls back with each event under its name, until unsubscribed', async () => {
    desktop();
    const seen: RoduzazedEvent[] = [];
    const stop = subscribeRoduzazedEvents((event) => seen.push(event));
    await settle();
    const table = coreTable([{ id: 'j1', status: 'running', threadId: 't-a' }], 1);
    shell!.emit('vantor://roduzazed-changed', table);
    shell!.emit('vantor://roduzazed-finished', coreReport({ jobId: 'j1' }), 'other-window');
    // A report or a wake of only some of its members is told outside a production build (a production
    // page hears it as none), and so is a table without a member it always writes.
    expect(() => shell!.emit('vantor://roduzazed-finished', { jobId: 'j1' })).toThrow("The core's RoduzazedJobReport lacks a key its record requires: the payload lacks hasSeal");
    shell!.emit('vantor://roduzazed-paused', undefined);
    shell!.emit('vantor://roduzazed-wake', coreWake({ wakeId: 'w' }));
    expect(() => shell!.emit('vantor://roduzazed-wake', { wakeId: 'w' })).toThrow("The core's RoduzazedWake lacks a key its record requires: the payload lacks actor");
    expect(() => shell!.emit('vantor://roduzazed-changed', { jobs: [] })).toThrow("The core's RoduzazedJobTable lacks a key its record requires: the payload lacks runningCount");
    // A table with a member of another type is heard as no table.
    shell!.emit('vantor://roduzazed-changed', { ...table, runningCount: 'one' });
    expect(seen).toEqual([
      { changed: table },
      { finished: coreReport({ jobId: 'j1' }) },
      { paused: null },
      { wake: coreWake({ wakeId: 'w' }) },
      { changed: null },
    ]);
    stop();
    shell!.emit('vantor://roduzazed-wake', coreWake({ wakeId: 'w2' }));
    expect(seen).toHaveLength(5);
    expect(shell!.listenerCount('vantor://roduzazed-wake')).toBe(0);
  });

  it('removes subscriptions that arrive after the unsubscribe', async () => {
    desktop();
    const seen: RoduzazedEvent[] = [];
    const stop = subscribeRoduzazedEvents((event) => seen.push(event));
    stop();
    await settle();
    for (const name of ['changed', 'finished', 'paused', 'wake']) expect(shell!.listenerCount(`vantor://roduzazed-${name}`)).toBe(0);
    shell!.emit('vantor://roduzazed-changed', {});
    expect(seen).toEqual([]);
  });
});
