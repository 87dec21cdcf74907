// The whiteboard payload's scene script read into scenes with captions.
import { readWhiteboardSceneScript, type WhiteboardSceneScript } from '../../../core/pageRecords.generated';

export interface WhiteboardScene {
  id: string;
  svg: string;
  width: number;
  height: number;
  caption: string;
  captionAbove: boolean;
}

type Action = NonNullable<WhiteboardSceneScript['actions']>[number];

const DEFAULT_SIZE = { width: 1200, height: 780 };

function positive(value: unknown): number | null {
  const number = Number(value);
  return Number.isFinite(number) && number > 0 ? number : null;
}

/** A scene's size: its own width and height, else the SVG's view box, else its width and height attributes, else 1200 x 780. */
export function sceneSize(action: Action, svg: string): { width: number; height: number } {
  const width = positive(action.width);
  const height = positive(action.height);
  if (width && height) return { width, height };
  const viewBox = /viewBox\s*=\s*["']([^"']+)["']/i.exec(svg);
  if (viewBox) {
    const numbers = viewBox[1].trim().split(/[\s,]+/).map(Number);
    if (numbers.length === 4 && numbers[2] > 0 && numbers[3] > 0) return { width: numbers[2], height: numbers[3] };
  }
  const root = /<svg\b[^>]*>/i.exec(svg)?.[0] ?? '';
  const attrWidth = positive(/\bwidth\s*=\s*["']?([\d.]+)/i.exec(root)?.[1]);
  const attrHeight = positive(/\bheight\s*=\s*["']?([\d.]+)/i.exec(root)?.[1]);
  if (attrWidth && attrHeight) return { width: attrWidth, height: attrHeight };
  return DEFAULT_SIZE;
}

/**
 * The scenes of a script (its `actions` sorted by `at`); null when the payload has no script object. An entry of
 * `actions` that is no object is passed over, the others still shown.
 */
export function readScenes(payload: Record<string, unknown>): WhiteboardScene[] | null {
  const given = payload.sceneScript ?? payload.scene;
  if (!given || typeof given !== 'object' || Array.isArray(given)) return null;
  const listed = (given as Record<string, unknown>).actions;
  const script = readWhiteboardSceneScript(
    Array.isArray(listed) ? { ...given, actions: listed.filter((entry) => entry && typeof entry === 'object' && !Array.isArray(entry)) } : given,
  );
  const actions = (script?.actions ?? [])
    .map((action, index) => ({ action, index }))
    .sort((a, b) => (Number(a.action.at) || 0) - (Number(b.action.at) || 0) || a.index - b.index)
    .map(({ action }) => action);
  const containers = actions.filter((a) => a.kind === 'svgContainer' && typeof a.svg === 'string' && a.svg.trim());
  const captions = actions.filter((a) => a.kind === 'sceneCaption' && typeof a.text === 'string' && a.text.trim());
  const byScene = new Map<string, Action>();
  const unnamed: Action[] = [];
  for (const caption of captions) {
    const id = caption.sceneId ?? caption.scene_id;
    if (typeof id === 'string' && id) byScene.set(id, caption);
    else unnamed.push(caption);
  }
  let positional = 0;
  return containers.map((container, index) => {
    const id = typeof container.id === 'string' && container.id ? container.id : '';
    const caption = (id && byScene.get(id)) || (!id ? unnamed[positional++] : undefined);
    const placement = caption?.placement ?? caption?.captionPlacement;
    return {
      id: id || `scene-${index + 1}`,
      svg: container.svg as string,
      ...sceneSize(container, container.svg as string),
      caption: typeof caption?.text === 'string' ? caption.text.trim() : '',
      captionAbove: placement === 'above',
    };
  });
}

/** The PNG file name of a scene: "whiteboard-" and a slug of its caption, else its id, else "scene-<n>". */
export function sceneFileName(scene: { caption: string; id: string }, number: number): string {
  const base = scene.caption || scene.id || `scene-${number}`;
  const slug = base
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '')
    .slice(0, 64);
  return `whiteboard-${slug || `scene-${number}`}.png`;
}

/** The panel's width while its handle is dragged: the distance to the right edge, within its bounds. */
export function panelWidth(windowWidth: number, pointerX: number): number {
  const minimum = Math.min(360, 0.72 * windowWidth);
  const maximum = Math.max(minimum, 0.78 * windowWidth);
  return Math.min(maximum, Math.max(minimum, windowWidth - pointerX));
}

export function svgDataAddress(svg: string): string {
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
}
