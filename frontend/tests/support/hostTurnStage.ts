// A clean stage for each host-turn test: no feeds, live slots, human gates or turn runs are left from the test
// before, the chat asks before an edit, and a scripted shell answers the turn's replies (its calls are kept).
import { afterEach, beforeEach } from 'vitest';

import { resetThreadFeedsForTests } from '../../src/feed/feedStore';
import { resetHumanGatesForTests } from '../../src/turn/gates/humanGates';
import { resetHostTurnRunsForTests } from '../../src/turn/hostTurn/hostTurnRuns';
import { resetLiveSlotsForTests } from '../../src/turn/liveSlots';
import { setChatYolo } from '../../src/turn/turnSettings';
import { installScriptedShell, type ScriptedShell } from './scriptedShell';

export interface HostTurnStage {
  /** The shell of the running test. */
  readonly shell: ScriptedShell;
}

export function keepHostTurnStage(chatId: string): HostTurnStage {
  let shell: ScriptedShell | null = null;
  beforeEach(() => {
    resetThreadFeedsForTests();
    resetLiveSlotsForTests();
    resetHumanGatesForTests();
    resetHostTurnRunsForTests();
    setChatYolo(chatId, false);
    shell = installScriptedShell({ vantor_host_turn_reply: () => null });
  });
  afterEach(() => shell?.uninstall());
  return {
    get shell() {
      if (!shell) throw new Error('no host-turn test is running');
      return shell;
    },
  };
}
