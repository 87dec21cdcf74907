// The sidebar's run actions, one job at a time: open (or focus) a run,
// pause, cancel, resume, continue, copy task, archive and delete. Failures are
// logged; the list stays as the store has it.
import { useRef, useState, type MouseEvent } from 'react';

import { useOptionalSideChatRooms } from '../../../chat/sideChatRooms';
import type { RoduzazedJob } from '../../../roduzazed/jobRecord';
import { cancelRoduzazedRun, continueRoduzazedGoal, copyRoduzazedTask, pauseRoduzazedRun, resumeRoduzazedRun } from '../../../roduzazed/runActions';
import { dispatchScrollToRoduzazedSession, promptRoduzazedRunOpen, sessionBookendId } from '../../../roduzazed/windowEvents';
import { useWorkspaceSelector } from '../../../workspace/store';
import { copyText } from '../../common/clipboard';
import { deskLlmFields } from '../desk/deskSettings';

export function useSidebarRunActions(store: { refresh(): Promise<void>; archiveJob(id: string): Promise<void>; deleteJob(id: string): Promise<void> }) {
  const rooms = useOptionalSideChatRooms();
  const folder = useWorkspaceSelector((s) => (s.desktopWorkspace?.active ? (s.desktopWorkspace.rootPath ?? '') : ''));
  const [busyId, setBusyId] = useState<string | null>(null);
  const busy = useRef<string | null>(null);
  const latest = useRef({ rooms, folder, store });
  latest.current = { rooms, folder, store };

  const oneAtATime = async (job: RoduzazedJob, what: string, body: () => Promise<unknown>) => {
    if (busy.current) return;
    busy.current = job.id;
    setBusyId(job.id);
    try {
      await body();
    } catch (reason) {
      console.warn(`[roduzazed] ${what} failed:`, reason);
    } finally {
      busy.current = null;
      setBusyId(null);
    }
  };

  const isShowing = (job: RoduzazedJob) => Boolean(job.threadId && rooms?.isSideRoomOpen(job.threadId));

  return {
    busyId,
    isShowing,
    open(job: RoduzazedJob, event: MouseEvent) {
      const threadId = job.threadId ?? '';
      const sideRooms = latest.current.rooms;
      if (threadId && sideRooms?.isSideRoomOpen(threadId)) {
        sideRooms.focusSideChat(threadId);
        dispatchScrollToRoduzazedSession({ messageId: sessionBookendId(threadId, job.id), threadId, jobId: job.id });
        return;
      }
      promptRoduzazedRunOpen(job, { clientX: event.clientX, clientY: event.clientY });
    },
    pause: (job: RoduzazedJob) => oneAtATime(job, 'Pause', () => pauseRoduzazedRun(job.id, () => latest.current.store.refresh())),
    cancel: (job: RoduzazedJob) => oneAtATime(job, 'Cancel', () => cancelRoduzazedRun(job.id, () => latest.current.store.refresh())),
    resume: (job: RoduzazedJob) =>
      oneAtATime(job, 'Resume', async () => {
        const sideRooms = latest.current.rooms;
        if (!sideRooms) throw new Error('No side chats in this window.');
        await resumeRoduzazedRun(job, { rooms: sideRooms, llm: await deskLlmFields(), folder: latest.current.folder });
      }),
    continueGoal: (job: RoduzazedJob) =>
      oneAtATime(job, 'Continue', async () => {
        await continueRoduzazedGoal(job, { llm: await deskLlmFields(), folder: job.projectFolder || latest.current.folder });
      }),
    copy: (job: RoduzazedJob) => void copyRoduzazedTask(job, copyText).catch((reason) => console.warn('[roduzazed] Copy failed:', reason)),
    archive: (job: RoduzazedJob) => oneAtATime(job, 'Shelf action', () => latest.current.store.archiveJob(job.id)),
    remove: (job: RoduzazedJob) => oneAtATime(job, 'Shelf action', () => latest.current.store.deleteJob(job.id)),
  };
}

export type SidebarRunActions = ReturnType<typeof useSidebarRunActions>;
