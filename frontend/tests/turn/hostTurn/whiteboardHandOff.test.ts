import { describe, expect, it } from 'vitest';

import { hostTurnContext } from '../../../src/turn/hostTurn/hostTurnContext';
import { whiteboardDetail } from '../../../src/turn/hostTurn/whiteboardHandOff';

// The observations as the core writes them on a done call's receipt.
const script = { actions: [{ kind: 'svgContainer', svg: '<svg/>', at: 0 }] };
const drawn = {
  assets: [{ id: 'a1' }],
  drawPlan: { scenes: [{ order: 1, scene: 'a loop' }, { scene: 'second' }] },
  kind: 'user.explain_with_whiteboard',
  panel: { player: 'whiteboard', state: 'scene_ready', target: 'side_panel' },
  sceneCount: 2,
  sceneScript: script,
  summary: 'Whiteboard explanation generated and sent to the side panel.',
  title: 'Loops',
  whiteboard: { panelState: 'scene_ready', sceneCount: 2, sceneScriptReady: true },
};
const undrawable = {
  drawPlan: { scenes: [{ order: 1, scene: 'unsafe' }, { scene: 'second' }] },
  kind: 'user.explain_with_whiteboard',
  retryable: true,
  sceneCount: 2,
  summary: 'Whiteboard scene generation did not produce a drawable scene.',
  title: 'Loops',
  whiteboardRenderUnavailable: true,
};
const args = { title: 'Loops', scenes: [{ scene: 'a loop' }, { scene: 'second' }] };
const context = hostTurnContext({ threadId: 'c1', turnId: 't1' });
const event = (status: string, observation: unknown, more: Record<string, unknown> = {}) => ({
  name: 'user_explain_with_whiteboard',
  status,
  args,
  observation,
  ...more,
});
const base = (drawPlan: unknown) => ({ tool: 'user_explain_with_whiteboard', threadId: 'c1', turnId: 't1', drawPlan });
const player = { instantReveal: true, hideFloatingControls: true };

describe('the whiteboard hand-off', () => {
  it.each([
    ['a running call', event('running', null), { ...base(args), status: 'generating', title: 'Loops', sceneCount: 2 }],
    [
      'a drawn scene, titled by the observation where its plan has none',
      event('done', drawn),
      { ...base(drawn.drawPlan), status: 'done', title: 'Loops', scene: script, sceneScript: script, sceneCount: 2, assets: [{ id: 'a1' }], player },
    ],
    [
      'a drawn scene whose plan has a title',
      event('done', { ...drawn, drawPlan: { title: 'Plan', scenes: [] } }),
      { ...base({ title: 'Plan', scenes: [] }), status: 'done', title: 'Plan', scene: script, sceneScript: script, sceneCount: 2, assets: [{ id: 'a1' }], player },
    ],
    [
      'a failed call',
      event('error', { kind: 'user_explain_with_whiteboard', summary: 'renderer crashed' }, { error: 'renderer crashed' }),
      { ...base(args), status: 'error', title: 'Loops', error: 'renderer crashed', sceneCount: 2 },
    ],
    ['an undrawable scene', event('done', undrawable), null],
  ])('%s', (_name, given, detail) => {
    expect(whiteboardDetail(given, context)).toEqual(detail);
  });

  it('leaves other tools alone', () => {
    expect(whiteboardDetail({ ...event('done', drawn), name: 'workspace_read_files' }, context)).toBeNull();
  });
});
