// Where the desk lives: one host in the desktop window's shell answers
// `vantor:open-roduzazed-desk`, whatever the chat area shows at the moment
// (the model's start view, a chat still loading, split columns).
// The desk's code is loaded on its first opening.
import { Suspense, useEffect, useState } from 'react';
import { lazyPart } from '../../../core/lazyPart';

import { isDesktopShell } from '../../../core/bridge';
import { listenRoduzazedEvent, OPEN_RODUZAZED_DESK_EVENT } from '../../../roduzazed/windowEvents';

const RoduzazedDesk = lazyPart(() => import('./RoduzazedDesk').then((module) => ({ default: module.RoduzazedDesk })));

export function RoduzazedDeskHost() {
  const [open, setOpen] = useState(false);
  const [wanted, setWanted] = useState(false);
  const [newGoal, setNewGoal] = useState(false);
  useEffect(
    () =>
      listenRoduzazedEvent(OPEN_RODUZAZED_DESK_EVENT, (detail) => {
        setNewGoal(detail?.newGoal === true);
        setWanted(true);
        setOpen(true);
      }),
    [],
  );
  if (!isDesktopShell() || !wanted) return null;
  return (
    <Suspense fallback={null}>
      <RoduzazedDesk open={open} newGoal={newGoal} onClose={() => setOpen(false)} />
    </Suspense>
  );
}
