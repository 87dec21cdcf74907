// The run actions of the desk's lists, one at a time: pause, resume,
// continue, copy task and delete with its confirmation step.
import { useEffect, useRef, useState } from 'react';

import { useOptionalSideChatRooms } from '../../../chat/sideChatRooms';
import { failureText } from '../../../core/bridge';
import type { RoduzazedJob } from '../../../roduzazed/jobRecord';
import { continueRoduzazedGoal, copyRoduzazedTask, pauseRoduzazedRun, resumeRoduzazedRun } from '../../../roduzazed/runActions';
import { copyText } from '../../common/clipboard';
import { deskLlmFields } from './deskSettings';

export const RESUME_FAILED = 'Resume failed.';
export const CONTINUE_FAILED = 'Continue failed.';
export const DELETE_FAILED = 'Delete failed.';

/** How long "Copied" shows on a card. */
const COPIED_MS = 1400;

export type DeskRunAction = 'pause' | 'resume' | 'continue' | 'delete';

export interface DeskRunActions {
  busyId: string | null;
  busyAction: DeskRunAction | null;
  copiedId: string | null;
  confirmDeleteId: string | null;
  pause(job: RoduzazedJob): Promise<void>;
  resume(job: RoduzazedJob): Promise<void>;
  continueGoal(job: RoduzazedJob): Promise<void>;
  copy(job: RoduzazedJob): void;
  remove(job: RoduzazedJob): Promise<void>;
  /** Forgets the copied mark and a pending delete (a new opening). */
  reset(): void;
}

export function useDeskRunActions(input: {
  folder: string;
  refresh: () => unknown;
  deleteJob: (jobId: string) => Promise<unknown> | unknown;
  setError: (message: string) => void;
  showPast: () => void;
  onClose: () => void;
}): DeskRunActions {
  const [busy, setBusy] = useState<{ id: string; action: DeskRunAction } | null>(null);
  const [copiedId, setCopiedId] = useState<string | null>(null);
  const [confirmDeleteId, setConfirmDeleteId] = useState<string | null>(null);
  const copyTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const rooms = useOptionalSideChatRooms();
  const latest = useRef({ ...input, rooms });
  latest.current = { ...input, rooms };

  useEffect(() => () => {
    if (copyTimer.current) clearTimeout(copyTimer.current);
  }, []);

  const refresh = () => void Promise.resolve(latest.current.refresh()).catch(() => {});

  const run = async (job: RoduzazedJob, action: DeskRunAction, body: () => Promise<void>) => {
    if (busy) return;
    setBusy({ id: job.id, action });
    try {
      await body();
    } finally {
      setBusy(null);
    }
  };

  return {
    busyId: busy?.id ?? null,
    busyAction: busy?.action ?? null,
    copiedId,
    confirmDeleteId,
    pause: (job) =>
      run(job, 'pause', async () => {
        await pauseRoduzazedRun(job.id, async () => refresh());
      }),
    resume: (job) =>
      run(job, 'resume', async () => {
        try {
          const { rooms: sideRooms, folder } = latest.current;
          if (!sideRooms) throw new Error(RESUME_FAILED);
          await resumeRoduzazedRun(job, { rooms: sideRooms, llm: await deskLlmFields(), folder });
          latest.current.onClose();
        } catch (reason) {
          latest.current.setError(failureText(reason, RESUME_FAILED));
        }
      }),
    continueGoal: (job) =>
      run(job, 'continue', async () => {
        try {
          await continueRoduzazedGoal(job, { llm: await deskLlmFields(), folder: job.projectFolder || latest.current.folder });
          latest.current.onClose();
        } catch (reason) {
          latest.current.setError(failureText(reason, CONTINUE_FAILED));
          latest.current.showPast();
        }
      }),
    copy: (job) => {
      void copyRoduzazedTask(job, copyText).catch((reason) => console.warn('[roduzazed] Copy failed:', reason));
      setCopiedId(job.id);
      if (copyTimer.current) clearTimeout(copyTimer.current);
      copyTimer.current = setTimeout(() => setCopiedId((id) => (id === job.id ? null : id)), COPIED_MS);
    },
    remove: async (job) => {
      if (confirmDeleteId !== job.id) {
        setConfirmDeleteId(job.id);
        return;
      }
      setConfirmDeleteId(null);
      await run(job, 'delete', async () => {
        try {
          await latest.current.deleteJob(job.id);
          refresh();
        } catch (reason) {
          latest.current.setError(failureText(reason, DELETE_FAILED));
          latest.current.showPast();
        }
      });
    },
    reset: () => {
      setCopiedId(null);
      setConfirmDeleteId(null);
    },
  };
}
