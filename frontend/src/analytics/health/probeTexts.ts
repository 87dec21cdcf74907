// The texts the session health probe prints: its usage and the summary of a
// capture.
import type { SessionHealthCapture } from './captureRecord';

export const HELP_TEXT = [
  'Quorvex session health probe',
  '  __vantorSessionHealth.capture("after-long-chat")   take a capture (label defaults to "capture")',
  '  __vantorSessionHealth.baseline()                   take a capture labelled "baseline"',
  '  __vantorSessionHealth.compare("baseline")          compare a capture (label or index) with the latest',
  '  __vantorSessionHealth.list()                       list the kept captures',
  '  __vantorSessionHealth.latest()                     the newest capture',
  '  __vantorSessionHealth.clear()                      forget every capture',
  '  __vantorSessionHealth.startSampling(30000)         capture every 30 s (at least every 5 s)',
  '  __vantorSessionHealth.stopSampling()               stop sampling',
  '  __vantorSessionHealth.dispose()                    remove the probe',
  'Hotkey: Ctrl+Shift+H (Cmd+Shift+H on macOS) takes a capture labelled "hotkey".',
  'Reading a comparison:',
  '  memory.jsHeapUsedMB and dom.chatFeedNodes growing: views kept after they left the screen',
  '  feed.itemCount and brain.activeThreadRawEvents growing: chat history retained',
  '  workspace.openTabContentChars and workspace.changeMetaPaths growing: editor buffers held',
  '  desktopFsEvent and treeChangedEvent per minute high: file churn',
  '  workspaceNotify, feedNotify and brainNotify per minute high: re-render storms',
  '  activity.longTasks growing: the main thread blocked',
].join('\n');

const figure = (value: number | null | undefined, unit = '') => (value === null || value === undefined ? 'n/a' : `${value}${unit}`);

export function captureSummary(capture: SessionHealthCapture): string {
  const rates = capture.activity.perMinuteSincePrev;
  const rateText = Object.entries(rates)
    .map(([name, rate]) => `${name} ${rate}/min`)
    .join(', ');
  const tasks = capture.activity.longTasks;
  return [
    `[session-health] ${capture.label} @ ${capture.at}`,
    `  surface ${capture.surface}, uptime ${Math.round(capture.uptimeMs / 1000)}s, visibility ${capture.visibility}`,
    `  heap ${figure(capture.memory?.jsHeapUsedMB, ' MB')} of ${figure(capture.memory?.jsHeapTotalMB, ' MB')}`,
    `  DOM nodes ${capture.dom.totalNodes}, chat nodes ${capture.dom.chatFeedNodes}`,
    `  feed items ${capture.feed.itemCount}, ${capture.feed.approxChars} chars`,
    `  brain threads ${capture.brain.threadCount}, turns ${capture.brain.activeThreadTurns}, raw events ${capture.brain.activeThreadRawEvents}, live terminals ${capture.brain.liveTerminalSessionCount}`,
    `  workspace tree ${capture.workspace.fileTreeNodeCount}, tabs ${capture.workspace.openTabs}, changes ${capture.workspace.changeMetaPaths}`,
    `  last ${Math.round(capture.activity.windowMsSincePrev / 1000)}s: ${rateText}`,
    `  long tasks +${tasks.deltaCount} (${Math.round(tasks.deltaDurationMs)} ms)`,
  ].join('\n');
}
