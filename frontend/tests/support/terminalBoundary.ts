// A terminal session's boundary as the core writes it: every member present, the texts empty unless given.
import type { TerminalBoundary } from '../../src/workspace/tools/terminalReceipt';

export function coreBoundary(fields: Partial<TerminalBoundary> = {}): TerminalBoundary {
  return {
    status: '',
    reason: '',
    command: '',
    cwd: '',
    sessionId: '',
    intent: '',
    detectedUrls: [],
    recentOutput: '',
    runAppBuildStatus: '',
    runAppBuildErrors: [],
    stdinPolicy: '',
    spawnModality: '',
    ...fields,
  };
}
