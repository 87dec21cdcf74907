// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { panelWidth, readScenes, sceneFileName, sceneSize } from '../../../src/views/shell/whiteboard/scenes';

describe('whiteboard scenes', () => {
  it('reads scenes in the order of their time, with captions by scene id or by position', () => {
    const scenes = readScenes({
      sceneScript: {
        actions: [
          { kind: 'svgContainer', id: 'b', at: 2, svg: '<svg viewBox="0 0 400 300"></svg>' },
          { kind: 'sceneCaption', sceneId: 'b', text: 'Second step', placement: 'above' },
          { kind: 'svgContainer', at: 1, svg: '<svg width="10" height="20"></svg>' },
          { kind: 'sceneCaption', text: ' First step ' },
          { kind: 'svgContainer', at: 3, svg: '   ' },
          { kind: 'sceneCaption', text: '  ' },
        ],
      },
    })!;
    expect(scenes.map((s) => [s.id, s.caption, s.captionAbove, s.width, s.height])).toEqual([
      ['scene-1', 'First step', false, 10, 20],
      ['b', 'Second step', true, 400, 300],
    ]);
  });

  it.each<[string, unknown, string[]]>([
    ['keys of the service the player does not read', { actions: [{ kind: 'svgContainer', id: 'a', svg: '<svg/>', duration: 3, easing: 'out' }], version: 2 }, ['a']],
    ['actions that are no list', { actions: 'svgContainer' }, []],
    ['entries that are no object', { actions: [null, 'x', 3, ['y'], { kind: 'svgContainer', id: 'a', svg: '<svg/>' }] }, ['a']],
    ['values of other types than the player takes', { actions: [{ kind: 'svgContainer', id: 7, at: '2', svg: '<svg/>' }, { kind: 'svgContainer', id: 'b', at: 1, svg: 5 }] }, ['scene-1']],
  ])('a script with %s gives the scenes it can', (_name, sceneScript, ids) => {
    expect(readScenes({ sceneScript })!.map((scene) => scene.id)).toEqual(ids);
  });

  it('reads the script from `scene` too, and no object means no scenes', () => {
    expect(readScenes({ scene: { actions: [] } })).toEqual([]);
    expect(readScenes({ sceneScript: 'x' })).toBeNull();
    expect(readScenes({})).toBeNull();
  });

  it.each([
    [{ width: 640, height: 480 }, '<svg viewBox="0 0 1 1"/>', { width: 640, height: 480 }],
    [{}, '<svg viewBox="0,0,800,600"/>', { width: 800, height: 600 }],
    [{}, '<svg width="320px" height="200"/>', { width: 320, height: 200 }],
    [{ width: -1 }, '<svg/>', { width: 1200, height: 780 }],
  ])('the size of %j with %j is %j', (action, svg, size) => {
    expect(sceneSize(action, svg)).toEqual(size);
  });

  it.each([
    [{ caption: 'How the Cache Works!', id: 'x' }, 1, 'whiteboard-how-the-cache-works.png'],
    [{ caption: '', id: 'intro' }, 2, 'whiteboard-intro.png'],
    [{ caption: '', id: '' }, 3, 'whiteboard-scene-3.png'],
    [{ caption: '日本', id: 'x' }, 4, 'whiteboard-scene-4.png'],
    [{ caption: 'a'.repeat(80), id: 'x' }, 5, `whiteboard-${'a'.repeat(64)}.png`],
  ])('the PNG of %j (scene %i) is %j', (scene, number, name) => {
    expect(sceneFileName(scene, number)).toBe(name);
  });

  it.each([
    [1000, 500, 500],
    [1000, 900, 360],
    [1000, 50, 780],
    [400, 200, 288],
  ])('dragging in a window of %i to x %i gives %i pixels', (windowWidth, x, width) => {
    expect(panelWidth(windowWidth, x)).toBeCloseTo(width);
  });
});
