import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { resetThreadFeedsForTests } from '../../../src/feed/feedStore';
import { watchRoduzazedRuns } from '../../../src/roduzazed/run/runWatch';
import { noteRoduzazedSlot, resetSlotTopologiesForTests, roduzazedSlotTopology } from '../../../src/roduzazed/run/slotTopology';
import { resetTruthLinesForTests, truthLinesOf } from '../../../src/roduzazed/run/truthLines';
import { resetHostTurnRunsForTests } from '../../../src/turn/hostTurn/hostTurnRuns';
import { handleNotify, setRoduzazedSlotListener } from '../../../src/turn/hostTurn/notices';
import { installScriptedShell, settle, type ScriptedShell } from '../../support/scriptedShell';
import { coreReport, coreWake } from '../../support/roduzazedTable';

let shell: ScriptedShell;

beforeEach(() => {
  resetThreadFeedsForTests();
  resetHostTurnRunsForTests();
  shell = installScriptedShell({ vantor_host_turn_reply: () => null });
});

afterEach(() => {
  setRoduzazedSlotListener(null);
  resetSlotTopologiesForTests();
  resetTruthLinesForTests();
  shell.uninstall();
  vi.useRealTimers();
});

const context = (body: Record<string, unknown>) => handleNotify({ action: 'host_turn_context', body: { threadId: 'c1', turnId: `t-${Math.random()}`, ...body } });

describe('the host-turn contexts tell the slot of a job', () => {
  it.each<[string, Record<string, unknown>, string]>([
    ['a Roduzazed turn in slot b makes the job dual', { mode: 'roduzazed', jobId: 'job-1', roduzazedSlot: 'b' }, 'dual'],
    ['a Roduzazed turn in slot a keeps it single', { mode: 'roduzazed', jobId: 'job-1', roduzazedSlot: 'a' }, 'single'],
    ['a human turn says nothing about slots', { jobId: 'job-1', roduzazedSlot: 'b' }, 'single'],
    ['a Roduzazed turn without a job id says nothing', { mode: 'roduzazed', roduzazedSlot: 'b' }, 'single'],
  ])('%s', async (_name, body, effective) => {
    vi.useFakeTimers();
    setRoduzazedSlotListener(noteRoduzazedSlot);
    await context(body);
    vi.advanceTimersByTime(500);
    expect(roduzazedSlotTopology('job-1').effective).toBe(effective);
  });
});

describe('the job events', () => {
  it('a truth wake stores the lines; a finished job loses its layout, a paused one keeps it', async () => {
    const stop = watchRoduzazedRuns();
    await settle();
    shell.emit('vantor://roduzazed-wake', coreWake({ wakeId: 'w', jobId: 'job-1', atMs: 1, actor: 'world_recon_outcome_truth', structuredOutput: { whatShouldBeTrue: ['It builds'] } }));
    expect(truthLinesOf('job-1')).toEqual(['It builds']);

    noteRoduzazedSlot('job-1', 'b');
    shell.emit('vantor://roduzazed-finished', coreReport({ jobId: 'job-1', status: 'paused' }));
    expect(roduzazedSlotTopology('job-1').effective).toBe('dual');
    // An end of only some of the members the core writes, or under keys it does not write, ends no job: one
    // without a member it requires is told outside a production build.
    for (const payload of [{ jobId: 'job-1', status: 'done' }, { ...coreReport({ status: 'done' }), jobId: undefined, job_id: 'job-1' }]) {
      expect(() => shell.emit('vantor://roduzazed-finished', payload)).toThrow("The core's RoduzazedJobReport lacks a key its record requires");
      expect(roduzazedSlotTopology('job-1').effective).toBe('dual');
    }
    shell.emit('vantor://roduzazed-finished', { ...coreReport({ jobId: 'job-1', status: 'done' }), rounds: 'two' });
    expect(roduzazedSlotTopology('job-1').effective).toBe('dual');
    shell.emit('vantor://roduzazed-finished', coreReport({ jobId: 'job-1', status: 'done' }));
    expect(roduzazedSlotTopology('job-1').effective).toBe('single');
    // A second job, paused and then ended, the same way.
    noteRoduzazedSlot('job-2', 'b');
    shell.emit('vantor://roduzazed-paused', coreReport({ kind: 'codingRoduzazedPaused', jobId: 'job-2', status: 'paused' }));
    shell.emit('vantor://roduzazed-finished', coreReport({ jobId: 'job-2', status: 'paused' }));
    expect(roduzazedSlotTopology('job-2').effective).toBe('dual');
    shell.emit('vantor://roduzazed-finished', coreReport({ jobId: 'job-2', status: 'failed' }));
    expect(roduzazedSlotTopology('job-2').effective).toBe('single');
    stop();
    await settle();
    expect(shell.listenerCount('vantor://roduzazed-wake')).toBe(0);
  });

  it('many watchers share one subscription, kept until the last stops', async () => {
    const first = watchRoduzazedRuns();
    const second = watchRoduzazedRuns();
    await settle();
    expect(shell.listenerCount('vantor://roduzazed-wake')).toBe(1);
    first();
    first();
    expect(shell.listenerCount('vantor://roduzazed-wake')).toBe(1);
    second();
    await settle();
    expect(shell.listenerCount('vantor://roduzazed-wake')).toBe(0);
  });
});
