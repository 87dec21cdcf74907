// The whiteboard tool's events open the whiteboard panel: while it runs with
// a scene script (streaming) or without one (generating), when it fails, and
// when it is done with a script.
import type { KeysOf } from '../../core/pageRecords';
import type { WhiteboardObservation } from '../../core/pageRecords.generated';
import { canonicalToolName } from '../../feed/toolNames';
import { isObject, text, type HostTurnContext } from './hostTurnContext';

export const WHITEBOARD_EVENT = 'vantor:explain-with-whiteboard';

/** The window event's detail for a whiteboard tool event, or null when nothing is sent. */
export function whiteboardDetail(event: Record<string, unknown>, context: HostTurnContext): Record<string, unknown> | null {
  if (canonicalToolName(event.name) !== 'user.explain_with_whiteboard') return null;
  const observation: KeysOf<WhiteboardObservation> = isObject(event.observation) ? event.observation : {};
  const whiteboard: KeysOf<NonNullable<WhiteboardObservation['whiteboard']>> = isObject(observation.whiteboard) ? observation.whiteboard : {};
  const drawPlan = isObject(observation.drawPlan) ? observation.drawPlan : isObject(event.args) ? event.args : {};
  const script = isObject(observation.sceneScript) ? observation.sceneScript : null;
  const plannedScenes = Array.isArray(drawPlan.scenes) ? drawPlan.scenes.length : 0;
  const status = text(event.status);
  const base = { tool: event.name, threadId: context.threadId, turnId: context.turnId, drawPlan };
  const title = (withScript: boolean) => text(drawPlan.title) || (withScript ? text(observation.title) : '');
  const streamingFields = () => ({
    scene: script,
    sceneScript: script,
    sceneCount: typeof observation.sceneCount === 'number' ? observation.sceneCount : typeof whiteboard.sceneCount === 'number' ? whiteboard.sceneCount : 0,
    assets: Array.isArray(observation.assets) ? observation.assets : [],
    player: { instantReveal: true, hideFloatingControls: true },
  });
  if (status === 'running' && script) return { ...base, status: 'streaming', title: title(true), ...streamingFields() };
  if (status === 'running') return { ...base, status: 'generating', title: title(false), sceneCount: plannedScenes };
  if (status === 'error') {
    const error = text(event.error) || text(event.result) || text(observation.summary) || 'Whiteboard generation failed.';
    return { ...base, status: 'error', title: title(false), error, sceneCount: plannedScenes };
  }
  if (status === 'done' && script) return { ...base, status: 'done', title: title(true), ...streamingFields() };
  return null;
}

export function whiteboardHandOff(event: Record<string, unknown>, context: HostTurnContext): void {
  const detail = whiteboardDetail(event, context);
  if (detail && typeof window !== 'undefined') window.dispatchEvent(new CustomEvent(WHITEBOARD_EVENT, { detail }));
}
