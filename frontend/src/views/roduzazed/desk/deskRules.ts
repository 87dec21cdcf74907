// The desk's plain rules: the stored clarify switch, the answers of the
// clarifying questions as one text, the checks before a start, the go
// button's words and the folders a run is given.
import { readLocal, writeLocal } from '../../../core/storage';
import type { AttachedFolder } from '../../../roduzazed/roduzazedCommands';
import type { GateAnswers, GateQuestion } from '../../../turn/gates/humanGates';

export const CLARIFY_KEY = 'vantor:roduzazed-ask-clarifying';

export const NO_OUTCOME = 'Describe the outcome or goal you want Roduzazed to deliver.';
export const NO_FOLDER = 'Choose a workspace folder before activating Roduzazed.';
export const NO_LLM = 'Connect an OpenRouter key or OpenAI-compatible endpoint and choose a model.';
export const NO_ANSWERS = 'Answer the clarifying questions to continue.';
export const REVIEW_FAILED = 'Could not review this goal.';
export const START_FAILED = 'Roduzazed could not start.';

/** Whether the desk asks clarifying questions: on unless stored as "0" or "false". */
export function readClarifySetting(): boolean {
  const stored = readLocal(CLARIFY_KEY);
  return stored !== '0' && stored !== 'false';
}

export function writeClarifySetting(on: boolean): void {
  writeLocal(CLARIFY_KEY, on ? '1' : '0');
}

function answerText(question: GateQuestion, answer: GateAnswers[string] | undefined): string {
  if (!answer) return '';
  if (answer.type === 'other') return answer.text.trim();
  return answer.optionIds
    .map((id) => question.options.find((option) => option.id === id)?.label ?? id)
    .filter((label) => label.trim() !== '')
    .join(', ');
}

/** The answers as one text: a single answer alone, several as "id: answer" joined by "; ". */
export function answersText(questions: readonly GateQuestion[], answers: GateAnswers): string {
  const given = questions.map((question) => ({ id: question.id, text: answerText(question, answers[question.id]) })).filter((entry) => entry.text !== '');
  if (given.length === 0) return '';
  if (given.length === 1) return given[0].text;
  return given.map((entry) => `${entry.id}: ${entry.text}`).join('; ');
}

/** The clarifications with a new answer appended after a blank line. */
export function appendClarification(clarifications: string, answer: string): string {
  const before = clarifications.trim();
  return before ? `${before}\n\n${answer}` : answer;
}

/** The first reason a start cannot go ahead, in the order the user fixes them; null when it can. */
export function startProblem(input: { outcome: string; folder: string; llmReady: boolean }): string | null {
  if (!input.outcome.trim()) return NO_OUTCOME;
  if (!input.folder.trim()) return NO_FOLDER;
  if (!input.llmReady) return NO_LLM;
  return null;
}

export type ReviewProgress = 'thinking' | 'reviewing' | null;

/** The go button's words. */
export function goLabel(input: { clarify: boolean; phase: 'compose' | 'reviewing' | 'questions'; progress: ReviewProgress }): string {
  if (!input.clarify) return 'Start Roduzazed';
  if (input.phase === 'reviewing') return input.progress === 'reviewing' ? 'Reviewing…' : 'Thinking…';
  return 'Continue';
}

export type { AttachedFolder };

/** A new main folder: one that was attached is dropped from the attached list. */
export function chooseMainFolder(attached: readonly AttachedFolder[], main: string): AttachedFolder[] {
  return attached.filter((entry) => entry.folder !== main);
}

/** Attaches a folder read-only; the main folder and folders already attached are ignored. */
export function attachFolder(attached: readonly AttachedFolder[], main: string, folder: string): AttachedFolder[] {
  const path = folder.trim();
  if (!path || path === main || attached.some((entry) => entry.folder === path)) return [...attached];
  return [...attached, { folder: path, isWritable: false }];
}

export function toggleWritable(attached: readonly AttachedFolder[], folder: string): AttachedFolder[] {
  return attached.map((entry) => (entry.folder === folder ? { ...entry, isWritable: !entry.isWritable } : entry));
}

export function dropFolder(attached: readonly AttachedFolder[], folder: string): AttachedFolder[] {
  return attached.filter((entry) => entry.folder !== folder);
}

/** The tab shown on opening: "live" when a job runs, is cancelling or is paused, else "run". */
export function openingTab(jobs: readonly { status: string }[]): 'live' | 'run' {
  return jobs.some((job) => ['running', 'cancelling', 'paused'].includes(job.status)) ? 'live' : 'run';
}

/** While open: a "live" tab with nothing live or held moves to "past" (when there is any) or "run". */
export function settledTab(tab: DeskTab, liveCount: number, pastCount: number): DeskTab {
  if (tab !== 'live' || liveCount > 0) return tab;
  return pastCount > 0 ? 'past' : 'run';
}

export type DeskTab = 'run' | 'live' | 'past';
