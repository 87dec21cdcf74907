// The whiteboard explanation panel: a right-hand aside that plays the scenes
// of a whiteboard payload (window event `vantor:explain-with-whiteboard`).
import { useEffect, useState, type PointerEvent as ReactPointerEvent } from 'react';

import { followPointer } from '../../common/pointerDrag';
import { panelWidth, readScenes, sceneFileName, svgDataAddress, type WhiteboardScene } from './scenes';
import { DEFAULT_PANEL_WIDTH, type WhiteboardPayload } from './whiteboardPayload';

function loadImage(address: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error('Could not load whiteboard SVG for export.'));
    image.src = address;
  });
}

async function downloadScene(scene: WhiteboardScene, number: number, dark: boolean): Promise<void> {
  const image = await loadImage(svgDataAddress(scene.svg));
  const ratio = Math.min(2, Math.max(1, window.devicePixelRatio || 1));
  const canvas = document.createElement('canvas');
  canvas.width = Math.round(scene.width * ratio);
  canvas.height = Math.round(scene.height * ratio);
  const context = canvas.getContext('2d');
  if (!context) throw new Error('Canvas export is unavailable.');
  if (dark) context.filter = 'invert(1) hue-rotate(180deg)';
  context.drawImage(image, 0, 0, canvas.width, canvas.height);
  const link = document.createElement('a');
  link.href = canvas.toDataURL('image/png');
  link.download = sceneFileName(scene, number);
  link.click();
}

function SceneView({ scene, number, dark }: { scene: WhiteboardScene; number: number; dark: boolean }) {
  const [state, setState] = useState<'idle' | 'working' | 'done' | 'failed'>('idle');
  useEffect(() => {
    if (state !== 'done' && state !== 'failed') return undefined;
    const timer = setTimeout(() => setState('idle'), 1800);
    return () => clearTimeout(timer);
  }, [state]);
  const caption = scene.caption && <figcaption className="whiteboard-caption">{scene.caption}</figcaption>;
  const label = { idle: 'Download PNG', working: 'Preparing…', done: 'Downloaded', failed: 'Download failed' }[state];
  return (
    <figure className="whiteboard-scene">
      {scene.captionAbove && caption}
      <img
        src={svgDataAddress(scene.svg)}
        alt={scene.caption || `Whiteboard scene ${number}`}
        style={{ aspectRatio: `${scene.width} / ${scene.height}`, filter: dark ? 'invert(1) hue-rotate(180deg)' : undefined }}
      />
      {!scene.captionAbove && caption}
      <button
        type="button"
        className="chrome-button"
        aria-label={`Download whiteboard scene ${number} as PNG`}
        disabled={state === 'working'}
        onClick={() => {
          setState('working');
          downloadScene(scene, number, dark).then(
            () => setState('done'),
            (error) => {
              console.warn('[whiteboard] PNG export failed:', error);
              setState('failed');
            },
          );
        }}
      >
        {label}
      </button>
    </figure>
  );
}

export function WhiteboardPanel({ payload, onClose, dark }: { payload: WhiteboardPayload; onClose: () => void; dark: boolean }) {
  const [width, setWidth] = useState(DEFAULT_PANEL_WIDTH);
  const status = payload.status;
  const scenes = status === 'generating' || status === 'error' ? null : readScenes(payload);

  const onHandleDown = (event: ReactPointerEvent<HTMLDivElement>) => {
    event.preventDefault();
    followPointer((move) => setWidth(panelWidth(window.innerWidth, move.clientX)));
  };

  return (
    <aside className="whiteboard-panel" style={{ width }} aria-label="Whiteboard">
      <div className="whiteboard-handle" role="separator" title="Resize whiteboard" onPointerDown={onHandleDown} onDoubleClick={() => setWidth(DEFAULT_PANEL_WIDTH)} />
      <header className="whiteboard-header">
        <span>WHITEBOARD</span>
        <button type="button" className="chrome-button" aria-label="Close whiteboard panel" onClick={onClose}>
          ×
        </button>
      </header>
      <div className="whiteboard-body">
        {status === 'generating' && <p className="whiteboard-note">Drawing whiteboard explanation...</p>}
        {status === 'error' && (
          <div className="whiteboard-error">
            <strong>Whiteboard failed</strong>
            <p>{typeof payload.error === 'string' && payload.error ? payload.error : 'Whiteboard generation failed.'}</p>
          </div>
        )}
        {scenes === null && status !== 'generating' && status !== 'error' && <p className="whiteboard-note">Whiteboard scene loaded</p>}
        {scenes?.map((scene, index) => <SceneView key={scene.id} scene={scene} number={index + 1} dark={dark} />)}
      </div>
    </aside>
  );
}
