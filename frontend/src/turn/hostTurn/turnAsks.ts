// What the window and the phone read of a turn's payloads, through the records the core writes: the file
// edit an approval request asks about, and the text of a reply or reasoning delta. Both surfaces read them
// here, so they cannot come to read them differently.
import {
  readEditApprovalAsk,
  readRevealFrameDelta,
  readTextDelta,
  type RevealFrameDelta,
  type TextDelta,
} from '../../core/pageRecords.generated';
import { isApprovalEditTool } from '../../feed/toolNames';

const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

/** The edit a "host_turn_file_edit_approval" body asks the user to approve. */
export interface EditApproval {
  readonly operationId: string;
  /** The call whose edit waits (its tool row's id). */
  readonly toolId: string;
  /** The tool that edits; "file.edit" when the ask names none. */
  readonly toolName: string;
  /** Whether the tool's calls need an approval at all (an edit of existing files; a create needs none). */
  readonly needsApproval: boolean;
  /** The files it edits, in the ask's order, blank ones left out. */
  readonly paths: readonly string[];
  readonly targetCount: number;
}

/** The ask of an approval request's body; null when it is not an edit ask or names no operation. */
export function readEditApproval(body: unknown): EditApproval | null {
  const ask = readEditApprovalAsk(body);
  const operationId = ask ? text(ask.operationId) : '';
  if (!ask || !operationId) return null;
  const toolName = text(ask.toolName) || 'file.edit';
  return {
    operationId,
    toolId: text(ask.toolId),
    toolName,
    needsApproval: isApprovalEditTool(toolName),
    paths: ask.paths.map(text).filter(Boolean),
    targetCount: ask.targetCount,
  };
}

/** A text lane's feed delta: its whole text or a fragment, or a frame of its reveal. */
export type LaneDelta = TextDelta | RevealFrameDelta;

/**
 * The delta as a text lane's ("assistant", "reasoning"), or null when it has no such shape: a frame of the
 * lane's reveal when it carries the reveal's mark, else its text.
 */
export const readLaneDelta = (delta: unknown): LaneDelta | null =>
  delta !== null && typeof delta === 'object' && 'reveal' in delta ? readRevealFrameDelta(delta) : readTextDelta(delta);

/** Whether a reveal frame says all of the lane's text is shown. */
export const revealComplete = (delta: LaneDelta | null): boolean =>
  delta !== null && 'revealComplete' in delta && delta.revealComplete;
