// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { normaliseRoduzazedJob, type RoduzazedJob } from '../../src/roduzazed/jobRecord';
import { roomRunNotes } from '../../src/roduzazed/roomRun';
import { coreJob, type JobEntryFields } from '../support/roduzazedTable';

const job = (fields: JobEntryFields) => normaliseRoduzazedJob(coreJob({ id: 'j1', threadId: 't1', threadIdB: 't2', ...fields })) as RoduzazedJob;

describe('the job list as the side-chat rooms read it', () => {
  // [the job as the core lists it] -> the room status of its run, or null when no room carries it.
  it.each<[string, JobEntryFields, string | null]>([
    ['running', { status: 'running' }, 'running'],
    ['cancelling', { status: 'cancelling' }, 'running'],
    ['paused', { status: 'paused', hasSeal: true }, 'paused'],
    ['done', { status: 'done' }, 'done'],
    ['completed', { status: 'completed' }, 'done'],
    ['cancelled', { status: 'cancelled' }, 'done'],
    ['failed', { status: 'failed', blocker: 'The build broke.' }, 'failed'],
    ['blocked', { status: 'blocked', blocker: 'Needs a key.' }, 'blocked'],
    ['a Lite job', { status: 'running', kind: 'lite' }, null],
    ['a job with no coding chat', { status: 'done', threadId: '' }, null],
  ])('%s', (_what, fields, expected) => {
    const [note] = roomRunNotes([job(fields)]);
    expect(note?.status ?? null).toBe(expected);
    if (note) expect([note.jobId, note.threadId, note.threadIdB]).toEqual(['j1', 't1', 't2']);
  });
});
