// Wake feed items as the core writes them ("vantor://roduzazed-feed"): every key of the item's record, the
// job's address first, what a case gives over the rest.
import type {
  RoduzazedFeedAssistant,
  RoduzazedFeedToolResult,
  RoduzazedFeedToolStart,
  RoduzazedFeedWakeSeal,
  RoduzazedFeedWakeStart,
} from '../../src/core/pageRecords.generated';

type Address = { jobId?: string; threadId?: string; windowLabel?: string; assistantId?: string; model?: string };

const head = (fields: Address) => ({
  jobId: 'j1',
  threadId: 'th',
  windowLabel: 'main',
  assistantId: 'w1',
  model: 'm/driver',
  ...fields,
});

export const wakeStartItem = (fields: Address = {}): RoduzazedFeedWakeStart => ({ phase: 'wake_start', ...head(fields) });

export const assistantItem = (fields: Address & Partial<RoduzazedFeedAssistant> = {}): RoduzazedFeedAssistant => ({
  contentFragment: '',
  contentReplace: false,
  reasoningFragment: '',
  reasoningReplace: false,
  streaming: true,
  ...head(fields),
  ...fields,
  phase: 'assistant',
});

export const toolStartItem = (fields: Address & Partial<RoduzazedFeedToolStart> = {}): RoduzazedFeedToolStart => ({
  toolCallId: 'call_1',
  toolName: 'search_repo',
  arguments: {},
  ...head(fields),
  ...fields,
  phase: 'tool_start',
});

export const toolResultItem = (fields: Address & Partial<RoduzazedFeedToolResult> = {}): RoduzazedFeedToolResult => ({
  toolCallId: 'call_1',
  toolName: 'search_repo',
  arguments: {},
  resultText: '',
  ok: true,
  ...head(fields),
  ...fields,
  phase: 'tool_result',
});

export const wakeSealItem = (fields: Address & Partial<RoduzazedFeedWakeSeal> = {}): RoduzazedFeedWakeSeal => ({
  content: '',
  reasoning: '',
  ...head(fields),
  ...fields,
  phase: 'wake_seal',
});
