// This window's own lane view, as the core answers it. The core tells every window of each
// window's desk and view without naming the window (a window opened on another folder announces
// its desk to all), so a window checks what it hears against its own view before it takes it.
import { invokeCore, isDesktopShell, type CommandAnswer } from '../core/bridge';

export type OwnLaneView = CommandAnswer<'vantor_chat_lane_snapshot'>;

/**
 * A reader of this window's view that answers only its latest read: an earlier read still on its
 * way when a later one is asked for answers null, as does a read that failed or one outside the shell.
 */
export function ownViewReader(): () => Promise<OwnLaneView | null> {
  let asked = 0;
  return async () => {
    if (!isDesktopShell()) return null;
    const mine = ++asked;
    try {
      const view = await invokeCore('vantor_chat_lane_snapshot');
      return mine === asked ? view : null;
    } catch {
      return null;
    }
  };
}
