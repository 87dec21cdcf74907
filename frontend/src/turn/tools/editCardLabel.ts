// The words of an edit card once the user had a say: waiting for the user's
// approval, rejected by the user, or undone by the user after it was applied;
// and of one that never ran because its turn stopped first.
import type { EditObservation } from '../../feed/editObservation';
import { text } from '../../feed/feedItem';
import type { BatchSummary } from './mutationBatch';
import { isFileEditEvent, observationOf, type ToolEvent } from './toolEvents';

/** The core's answer to the model when the user rejects a file edit. */
export const USER_DECLINED_EDIT = 'User declined this file edit.';

export const WAITING_FOR_APPROVAL = 'Waiting for your approval';
export const REJECTED_BY_YOU = 'Rejected by you · nothing was changed';
export const UNDONE_SUFFIX = ' · undone';
export const NOT_RUN_EDIT = 'Not applied · the turn stopped before this edit ran; nothing was changed';

/**
 * How the result of a call that never ran begins: the page's turn stopped (by the user, a folder change, a
 * reload) before the call ran or before the user answered its approval.
 */
const NOT_RUN_OPENINGS = ['Not run: ', 'Not applied: '];

/** The user rejected the edit: the call ended with the core's rejection text, in its result, its error or its observation's summary. */
export function isDeclinedEdit(events: readonly ToolEvent[]): boolean {
  return events.some((event) => {
    const observation: EditObservation = observationOf(event);
    const texts = [event.error, event.result, observation.summary];
    return texts.some((value) => typeof value === 'string' && value.includes(USER_DECLINED_EDIT));
  });
}

/** The reason the folder's file policy refused one of the card's calls (a hidden or edit-blocked file), or ''. */
export function refusedEditReason(events: readonly ToolEvent[]): string {
  for (const event of events) {
    const meta = event.metadata as Record<string, unknown> | undefined;
    if (meta?.refused !== true) continue;
    const reason = [event.error, event.result].find((value) => typeof value === 'string' && value.trim() !== '');
    return typeof reason === 'string' ? reason.trim() : 'Refused.';
  }
  return '';
}

/** The card's edits never ran: each that ended says that its turn stopped before it ran. */
export function isNotRunEdit(events: readonly ToolEvent[]): boolean {
  const ended = events.filter((event) => isFileEditEvent(event) && ['error', 'failed', 'stopped'].includes(text(event.status)));
  return (
    ended.length > 0 &&
    !isDeclinedEdit(events) &&
    ended.every((event) => {
      const told = [event.error, event.result].find((value) => typeof value === 'string' && value.trim()) as string | undefined;
      return told !== undefined && NOT_RUN_OPENINGS.some((opening) => told.startsWith(opening));
    })
  );
}

export interface EditCardState {
  /** An approval of one of the card's calls waits for the user. */
  awaitingApproval: boolean;
  /** Every file the card applied was undone since. */
  undone: boolean;
}

/** The card's label: what happened, in the user's terms, over the flight's own words. */
export function editCardLabel(summary: BatchSummary, events: readonly ToolEvent[], state: EditCardState): string {
  if (summary.status === 'running' && state.awaitingApproval) return WAITING_FOR_APPROVAL;
  if (summary.status === 'error' && isDeclinedEdit(events)) return REJECTED_BY_YOU;
  if (summary.status === 'error' && refusedEditReason(events)) return `Refused · ${refusedEditReason(events)}`;
  if (summary.status === 'error' && isNotRunEdit(events)) return NOT_RUN_EDIT;
  if (summary.status === 'done' && state.undone && summary.label) return `${summary.label}${UNDONE_SUFFIX}`;
  if (summary.label) return summary.label;
  if (summary.status !== 'running' || summary.files.length > 0) return '';
  return summary.verb === 'create' ? 'Creating file...' : summary.verb === 'mixed' ? 'Creating and editing files...' : 'Applying changes...';
}

/** The files the card applied (its tiles at stage "applied"; all of them when none says so). */
export function appliedPaths(summary: BatchSummary): string[] {
  const applied = summary.files.filter((file) => file.stage === 'applied').map((file) => file.path);
  return applied.length ? applied : summary.files.map((file) => file.path);
}

export const turnOfEvents = (events: readonly ToolEvent[]) => events.map((event) => text(event.turnId)).find(Boolean) ?? '';

/**
 * Why a failed edit card failed, in the words the model was told (the failed calls' error or result
 * texts, each line once); empty for a card the user rejected (its label says so) or one that did not fail.
 */
export function editFailureReason(events: readonly ToolEvent[]): string {
  if (isDeclinedEdit(events)) return '';
  const lines: string[] = [];
  for (const event of events) {
    if (!isFileEditEvent(event) || !['error', 'failed'].includes(text(event.status))) continue;
    const told = [event.error, event.result].find((value) => typeof value === 'string' && value.trim()) as string | undefined;
    for (const line of (told ?? '').split('\n').map((entry) => entry.trim())) if (line && !lines.includes(line)) lines.push(line);
  }
  return lines.join('\n');
}


/**
 * What a call that applied in part tells of the changes it did not make: each failure's message, else its
 * code and path joined by " | ", as the model read them.
 */
export function partFailureReason(events: readonly ToolEvent[]): string {
  const lines: string[] = [];
  for (const event of events) {
    if (!isFileEditEvent(event) || text(event.status) !== 'done') continue;
    const observation: EditObservation = observationOf(event);
    const failures = Array.isArray(observation.apply_failures) ? observation.apply_failures : [];
    for (const failure of failures) {
      const line = text(failure?.message) || [text(failure?.code), text(failure?.path)].filter(Boolean).join(' | ');
      if (line && !lines.includes(line)) lines.push(line);
    }
  }
  return lines.join('\n');
}
