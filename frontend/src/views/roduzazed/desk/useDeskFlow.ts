// The "New" tab's way from a draft to a started job: the optional brief
// review, the clarifying questions asked through the human gate store on the
// desk's own questions thread, and the start with its checks.
import { useCallback, useEffect, useRef, useState, type MutableRefObject } from 'react';

import { failureText } from '../../../core/bridge';
import { accountIdToken } from '../../../llm/account';
import { isLlmSettingsRunnable } from '../../../llm/providerRecord';
import { startRoduzazedJob } from '../../../roduzazed/roduzazedCommands';
import { openRoduzazedSidebar, roduzazedLlmFields } from '../../../roduzazed/runActions';
import { dispatchRoduzazedLock } from '../../../roduzazed/windowEvents';
import { askQuestions } from '../../../turn/gates/humanGates';
import { reviewBrief } from './briefReview';
import { deskSettings } from './deskSettings';
import {
  answersText,
  appendClarification,
  NO_ANSWERS,
  NO_LLM,
  NO_OUTCOME,
  REVIEW_FAILED,
  START_FAILED,
  startProblem,
  type AttachedFolder,
  type ReviewProgress,
} from './deskRules';

export type DeskPhase = 'compose' | 'reviewing' | 'questions';

/** How long the review says "Thinking…" before it says "Reviewing…". */
const THINKING_MS = 3000;

const isAbortError = (error: unknown) => typeof error === 'object' && error !== null && (error as { name?: unknown }).name === 'AbortError';

export function newQuestionsThreadId(): string {
  return `roduzazed-setup:${crypto.randomUUID()}`;
}

export interface DeskFlowInput {
  folder: string;
  attached: readonly AttachedFolder[];
  refresh: () => unknown;
  onStarted?: () => void;
  onClose: () => void;
}

export function useDeskFlow(input: DeskFlowInput) {
  const [phase, setPhase] = useState<DeskPhase>('compose');
  const [draft, setDraft] = useState('');
  const [clarifications, setClarifications] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const [progress, setProgress] = useState<ReviewProgress>(null);
  const [questionsThreadId, setQuestionsThreadId] = useState(newQuestionsThreadId);
  const review = useRef<AbortController | null>(null);
  const questions = useRef<AbortController | null>(null);
  const latest = useRef(input);
  latest.current = input;

  const stopWaits = useCallback(() => {
    review.current?.abort();
    review.current = null;
    questions.current?.abort();
    questions.current = null;
  }, []);

  useEffect(() => stopWaits, [stopWaits]);

  /** A fresh draft for a new opening. */
  const reset = useCallback(() => {
    stopWaits();
    setPhase('compose');
    setDraft('');
    setClarifications('');
    setError('');
    setBusy(false);
    setProgress(null);
    setQuestionsThreadId(newQuestionsThreadId());
  }, [stopWaits]);

  const fail = (message: string) => {
    setError(message);
    setPhase('compose');
    setBusy(false);
  };

  const start = async (outcome: string, notes: string) => {
    const settings = deskSettings();
    const problem = startProblem({ outcome, folder: latest.current.folder, llmReady: isLlmSettingsRunnable(settings) });
    if (problem) return fail(problem);
    setBusy(true);
    setError('');
    try {
      await startDeskJob(latest, settings, outcome, notes);
    } catch (reason) {
      fail(failureText(reason, START_FAILED));
    }
  };

  const runReview = async () => {
    const settings = deskSettings();
    if (!isLlmSettingsRunnable(settings)) return fail(NO_LLM);
    if (!draft.trim()) return fail(NO_OUTCOME);
    review.current?.abort();
    const controller = new AbortController();
    review.current = controller;
    const outcomeDraft = draft;
    setBusy(true);
    setError('');
    setPhase('reviewing');
    setProgress('thinking');
    const timer = setTimeout(() => !controller.signal.aborted && setProgress('reviewing'), THINKING_MS);
    try {
      const result = await reviewBrief({ draft: outcomeDraft, clarifications, settings, signal: controller.signal });
      clearTimeout(timer);
      if (controller.signal.aborted) return;
      setProgress(null);
      if (result.ready || result.questions.length === 0) {
        await start(result.ready && result.sharpenedOutcome ? result.sharpenedOutcome : outcomeDraft, clarifications);
        return;
      }
      setPhase('questions');
      setBusy(false);
      const wait = new AbortController();
      questions.current = wait;
      const answers = await askQuestions(result.questions, questionsThreadId, '', wait.signal);
      if (wait.signal.aborted) return;
      const answered = answersText(result.questions, answers);
      if (!answered) return fail(NO_ANSWERS);
      const notes = appendClarification(clarifications, answered);
      setClarifications(notes);
      setPhase('compose');
      await start(outcomeDraft, notes);
    } catch (reason) {
      clearTimeout(timer);
      if (isAbortError(reason) || controller.signal.aborted) return;
      setProgress(null);
      fail(failureText(reason, REVIEW_FAILED));
    }
  };

  /** The go button: a review first when asked for, else a start with the draft. */
  const go = (clarify: boolean) => {
    if (busy || !draft.trim()) return;
    if (clarify) void runReview();
    else void start(draft, clarifications);
  };

  return { phase, draft, setDraft, clarifications, error, setError, busy, progress, questionsThreadId, reset, stopWaits, go };
}

/**
 * Starts the job in the core; a started job locks the window to its run (the sidebar opens on it), the job list
 * is read again, and the desk closes.
 */
async function startDeskJob(latest: MutableRefObject<DeskFlowInput>, settings: ReturnType<typeof deskSettings>, outcome: string, notes: string): Promise<void> {
  const { folder, attached } = latest.current;
  const llm = roduzazedLlmFields(settings, { idToken: await accountIdToken() });
  const answer = await startRoduzazedJob({
    ...llm,
    projectFolder: folder,
    outcomeIntent: outcome.trim(),
    notesForCodingAgentSupervisor: notes,
    attached: attached.map((entry) => ({ folder: entry.folder, isWritable: entry.isWritable })),
  });
  if (answer.jobId) {
    dispatchRoduzazedLock({
      locked: true,
      jobId: answer.jobId,
      threadId: answer.threadId,
      threadIdB: answer.threadIdB,
      outcomeIntent: outcome.trim(),
      projectFolder: folder,
      status: 'running',
      runOwner: 'vantor_host',
    });
  }
  openRoduzazedSidebar();
  void Promise.resolve(latest.current.refresh()).catch(() => {});
  latest.current.onStarted?.();
  latest.current.onClose();
}
