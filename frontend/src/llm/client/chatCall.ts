// What a chat completion call is asked with and what it returns, whichever way it is made: streamed
// from the page (streamChat.ts) or made by the core inside the desktop shell (coreChatCall.ts).
import type { BodyOptions, ChatMessage } from './requestBody';

export interface ToolCallDelta {
  index: number;
  id: string;
  name: string;
  arguments: string;
}

export interface CallResult {
  role: 'assistant';
  content: string;
  reasoning: string;
  reasoning_details: Record<string, unknown>[];
  toolCalls: ToolCallDelta[];
  usage: unknown;
  model: string;
  finishReason: string | null;
  streamProtocolErrors: { code: string; rawData: string; message: string }[];
}

export interface ChatCallOptions extends Omit<BodyOptions, 'messages'> {
  messages: ChatMessage[];
  /** Time for the answer to start (headers and first useful data); the provider's rule may raise it. */
  startTimeoutMs?: number;
  /** Time allowed between reads once data flows. */
  idleTimeoutMs?: number;
  signal?: AbortSignal;
  onContent?: (added: string) => void;
  onReasoning?: (added: string) => void;
  onToolCall?: (call: ToolCallDelta) => void;
}
