// The Lite and designer job events as the core writes them: every key of the event's record, what a case
// gives over the rest.
import type {
  DesignerFinishedEvent,
  DesignerStartedEvent,
  LiteFinishedEvent,
  LiteInterjectEvent,
} from '../../src/core/pageRecords.generated';

export const liteFinished = (fields: Partial<LiteFinishedEvent> = {}): LiteFinishedEvent => ({
  kind: 'codingRoduzazedLiteFinished',
  jobKind: 'lite',
  jobId: 'l1',
  status: 'done',
  summary: '',
  threadId: 'c1',
  outcomeIntent: '',
  projectFolder: '/w/site',
  rounds: 1,
  usage: { promptTokens: 0, completionTokens: 0, totalTokens: 0, cachedTokens: 0, wakeCount: 0, cost: 0 },
  blocker: null,
  pauseReason: null,
  ...fields,
});

export const liteInterject = (fields: Partial<LiteInterjectEvent> = {}): LiteInterjectEvent => ({
  phase: 'user',
  jobId: 'l1',
  threadId: 'c1',
  turnId: 'lite-interject-1',
  note: '',
  speech: '',
  now: false,
  ...fields,
});

export const designerStarted = (fields: Partial<DesignerStartedEvent> = {}): DesignerStartedEvent => ({
  kind: 'codingDesignerStarted',
  jobKind: 'design',
  jobId: 'd1',
  threadId: 'c2',
  briefing: '',
  outcomeIntent: '',
  projectFolder: '/w/site',
  ...fields,
});

export const designerFinished = (fields: Partial<DesignerFinishedEvent> = {}): DesignerFinishedEvent => ({
  kind: 'codingDesignerFinished',
  jobKind: 'design',
  jobId: 'd1',
  status: 'done',
  summary: '',
  threadId: 'c2',
  projectFolder: '/w/site',
  rounds: 1,
  designSystemMd: '',
  ...fields,
});
