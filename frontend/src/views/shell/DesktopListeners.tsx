// The desktop window's parts without a face: the run views' watch of the job events, the host turns'
// listener, the keeper of queued sends and the Roduzazed responder (the watch first, so it hears every job
// event the core sends once the responder says the window is ready). Each tells the core when it is ready, so they load as a module of their own beside
// the first frame, and the browser edition, which mounts none of them, never fetches them.
import { RoduzazedRunWatch } from '../roduzazed/run/RoduzazedRunWatch';
import { HostTurnListener } from '../../turn/hostTurn/HostTurnListener';
import { QueuedSendsKeeper } from '../../turn/queuedSendsKept';
import { RoduzazedCodingResponder } from '../../roduzazed/coding/RoduzazedCodingResponder';

export function DesktopListeners() {
  return (
    <>
      <RoduzazedRunWatch />
      <HostTurnListener />
      <QueuedSendsKeeper />
      <RoduzazedCodingResponder />
    </>
  );
}
