// Where the desk lives: the desk and split composers each mount a host, and
// the first host mounted in the window answers `vantor:open-roduzazed-desk`
// (the next one takes over when it goes away), so one event opens one desk.
// The desk's code is loaded on its first opening.
import { lazy, Suspense, useEffect, useRef, useState } from 'react';

import { isDesktopShell } from '../../../core/bridge';
import { listenRoduzazedEvent, OPEN_RODUZAZED_DESK_EVENT } from '../../../roduzazed/windowEvents';

const RoduzazedDesk = lazy(() => import('./RoduzazedDesk').then((module) => ({ default: module.RoduzazedDesk })));

const hosts: symbol[] = [];

export function RoduzazedDeskHost({ onStarted }: { onStarted?: () => void }) {
  const [open, setOpen] = useState(false);
  const [wanted, setWanted] = useState(false);
  const [newGoal, setNewGoal] = useState(false);
  const me = useRef(Symbol('roduzazed-desk-host'));
  useEffect(() => {
    const token = me.current;
    hosts.push(token);
    const stop = listenRoduzazedEvent(OPEN_RODUZAZED_DESK_EVENT, (detail) => {
      if (hosts[0] !== token) return;
      setNewGoal(detail?.newGoal === true);
      setWanted(true);
      setOpen(true);
    });
    return () => {
      stop();
      const index = hosts.indexOf(token);
      if (index >= 0) hosts.splice(index, 1);
    };
  }, []);
  if (!isDesktopShell() || !wanted) return null;
  return (
    <Suspense fallback={null}>
      <RoduzazedDesk open={open} newGoal={newGoal} onClose={() => setOpen(false)} onStarted={onStarted} />
    </Suspense>
  );
}
