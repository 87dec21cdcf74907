// The structured side call: one request whose answer must be one JSON object matching a schema,
// read field by field and checked, with one more attempt after a failure.
import type { LlmSettings } from '../types';
import { chatProviderFromSettings, type ChatProvider } from './chatProvider';
import { failure, isAbort } from './errors';
import { readJsonObject } from './jsonObjectReader';
import { schemaErrors } from './schemaCheck';
import { chatCall, type CallResult, type ChatCallOptions } from './streamChat';

export interface SideCallTrace {
  mode: 'STRUCTURED_SIDE_CALL';
  title: string;
  schemaName: string;
  request: Record<string, unknown>;
  messages: unknown[];
  response: CallResult | null;
  startedAt: string;
  endedAt: string;
  durationMs: number;
  recordedAt: string;
}

export interface StructuredSideCallOptions {
  settings?: LlmSettings;
  chatProvider?: ChatProvider;
  title?: string;
  instructions: string;
  payload: string;
  schemaName?: string;
  schema: Record<string, unknown>;
  attempts?: number;
  maxTokens?: number;
  signal?: AbortSignal;
  usageSink?: (usage: unknown) => void;
  traces?: SideCallTrace[];
  /** Extra options of each chat call (time-outs). */
  callOptions?: Partial<ChatCallOptions>;
  /** The pause before a repeat; 1000 ms. */
  pause?: (ms: number) => Promise<void>;
}

export const STRUCTURED_VIOLATION = 'STRUCTURED_OUTPUT_INVARIANT_VIOLATION';

/** Reads and checks a structured answer; fails with the invariant violation text. */
export function readStructuredAnswer(content: string, schema: Record<string, unknown>, title: string, schemaName: string): Record<string, unknown> {
  const label = [title, schemaName].filter(Boolean).join(' / ') || 'structured JSON call';
  const violation = (reason: string) =>
    Object.assign(new Error(`${STRUCTURED_VIOLATION}: ${label} did not produce its required JSON artifact: ${reason}`), { rawContent: content });
  let value: Record<string, unknown>;
  try {
    value = readJsonObject(content);
  } catch (error) {
    throw violation(error instanceof Error ? error.message : String(error));
  }
  const errors = schemaErrors(value, schema);
  if (errors.length) throw violation(errors.join('; '));
  return value;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export async function structuredSideCall(options: StructuredSideCallOptions): Promise<Record<string, unknown>> {
  const provider = options.chatProvider ?? chatProviderFromSettings(options.settings);
  const title = options.title || 'Structured side call';
  const schemaName = options.schemaName || 'structured_side_call';
  const messages = [{ role: 'system', content: [title, '', options.instructions, '', options.payload].join('\n') }];
  const responseFormat = { type: 'json_schema', json_schema: { name: schemaName, strict: true, schema: options.schema } };
  const attempts = Math.max(1, options.attempts ?? 2);
  const pause = options.pause ?? sleep;
  let last: unknown;
  for (let attempt = 1; attempt <= attempts; attempt += 1) {
    if (attempt > 1) await pause(1000);
    const started = Date.now();
    let response: CallResult | null = null;
    try {
      response = await chatCall(provider, {
        ...options.callOptions,
        messages,
        responseFormat,
        maxTokens: options.maxTokens,
        signal: options.signal,
      });
      options.usageSink?.(response.usage);
      const value = readStructuredAnswer(response.content, options.schema, title, schemaName);
      return value;
    } catch (error) {
      if (isAbort(error)) throw error;
      last = error;
    } finally {
      if (options.traces) {
        const ended = Date.now();
        options.traces.push({
          mode: 'STRUCTURED_SIDE_CALL',
          title,
          schemaName,
          request: { model: provider.model, messages, response_format: responseFormat, max_tokens: options.maxTokens },
          messages,
          response,
          startedAt: new Date(started).toISOString(),
          endedAt: new Date(ended).toISOString(),
          durationMs: ended - started,
          recordedAt: new Date(ended).toISOString(),
        });
      }
    }
  }
  throw last instanceof Error ? last : failure(String(last));
}
