// The planning step of a job's preparation: running when the core begins
// preparing, done with the first wake record, the finish or the pause.
import { appendPrepStep, threadPrepStep } from './prepSteps';

export function markPlanning(threadId: string, phase: 'running' | 'done'): void {
  const thread = threadId.trim();
  if (!thread) return;
  if (phase === 'running') {
    appendPrepStep(thread, { kind: 'planning', phase: 'running' });
    return;
  }
  // Only a step that runs is finished; a job that never prepared gets no row.
  if (threadPrepStep(thread, 'planning')?.phase === 'running') appendPrepStep(thread, { kind: 'planning', phase: 'done' });
}
