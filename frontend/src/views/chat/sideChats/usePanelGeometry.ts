// Where a floating side chat sits and how big it is: dragged by its header or
// its edges (kept inside the window when let go), kept inside a window that
// shrinks, and stored per chat.
import { useCallback, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';

import { clampGeometry, fitInside, savePipGeometry, type PipGeometry } from '../../../chat/pipGeometry';
import { followPointer } from '../../common/pointerDrag';

export function usePanelGeometry(roomId: string, initial: () => PipGeometry) {
  const [geometry, setGeometry] = useState<PipGeometry>(initial);
  const geometryRef = useRef(geometry);
  geometryRef.current = geometry;

  useEffect(() => savePipGeometry(roomId, geometryRef.current), [roomId]);

  useEffect(() => {
    const onResize = () => {
      // A window that shrank keeps every floating panel wholly inside it.
      const next = fitInside(geometryRef.current, window.innerWidth, window.innerHeight);
      setGeometry(next);
      savePipGeometry(roomId, next);
    };
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, [roomId]);

  const drag = useCallback(
    (event: ReactPointerEvent, apply: (dx: number, dy: number, start: PipGeometry) => PipGeometry, settle: (g: PipGeometry) => PipGeometry) => {
      if (event.button !== 0) return;
      event.preventDefault();
      const start = geometryRef.current;
      const x0 = event.clientX;
      const y0 = event.clientY;
      followPointer(
        (move) => setGeometry(apply(move.clientX - x0, move.clientY - y0, start)),
        () => {
          const next = clampGeometry(settle(geometryRef.current), window.innerWidth, window.innerHeight);
          setGeometry(next);
          savePipGeometry(roomId, next);
        },
      );
    },
    [roomId],
  );

  return { geometry, setGeometry, drag };
}
