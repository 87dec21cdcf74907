// The brief review: one structured side call that reads the user's outcome
// draft and answers whether it is clear enough to hand to a long-running
// coding agent, with a sharpened outcome when it is and up to three
// multiple-choice questions when it is not.
import { structuredSideCall } from '../../../llm/client/structuredSideCall';
import type { ChatProvider } from '../../../llm/client/chatProvider';
import type { LlmSettings } from '../../../llm/types';
import type { GateQuestion } from '../../../turn/gates/humanGates';

export const REVIEW_TITLE = 'Roduzazed brief review';
export const REVIEW_SCHEMA_NAME = 'roduzazed_brief_review';
export const EMPTY_DRAFT = 'Describe what should be true when Roduzazed finishes.';

export const REVIEW_INSTRUCTIONS = [
  'You review a user-written Roduzazed outcome before a long-running coding agent starts.',
  'Your only job is clarity: is there a clear understanding of what should be true when the work is done?',
  'Do NOT break the work into steps, suggest implementation, or plan execution.',
  'Do NOT rewrite the whole project brief — sharpen or confirm the outcome only.',
  'If vague, missing scope, success criteria, or boundaries, set ready=false and ask 1-3 sharp questions.',
  'Each question must have 2-6 concrete options plus the UI already offers "Other".',
  'If clear enough to start, set ready=true and provide sharpened_outcome as a single tight paragraph.',
].join('\n');

// The lower bounds (at least one question, at least two options) are left to
// the reader below: an answer that misses them starts the job instead of
// failing the review.
const OPTION_SCHEMA = {
  type: 'object',
  additionalProperties: false,
  required: ['id', 'label'],
  properties: { id: { type: 'string' }, label: { type: 'string' } },
};

const QUESTION_SCHEMA = {
  type: 'object',
  additionalProperties: false,
  required: ['id', 'prompt', 'options'],
  properties: {
    id: { type: 'string' },
    prompt: { type: 'string' },
    allow_multiple: { type: 'boolean' },
    options: { type: 'array', description: '2 to 6 concrete options.', maxItems: 6, items: OPTION_SCHEMA },
  },
};

export const REVIEW_SCHEMA: Record<string, unknown> = {
  type: 'object',
  additionalProperties: false,
  required: ['ready', 'sharpened_outcome', 'questions'],
  properties: {
    ready: { type: 'boolean', description: 'True when the outcome is clear enough to hand to a long-running coding proxy.' },
    sharpened_outcome: { anyOf: [{ type: 'string' }, { type: 'null' }], description: 'When ready, a concise restatement of the target outcome.' },
    questions: {
      anyOf: [{ type: 'array', description: 'When not ready, 1 to 3 questions.', maxItems: 3, items: QUESTION_SCHEMA }, { type: 'null' }],
    },
  },
};

export interface BriefReview {
  ready: boolean;
  sharpenedOutcome: string;
  /** The questions worth asking: each with an id, a prompt and at least two options. */
  questions: GateQuestion[];
}

const isObject = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === 'object' && !Array.isArray(value);
const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

/** The text the review reads: the draft, then the clarifications gathered so far. */
export function reviewPayload(draft: string, clarifications: string): string {
  const notes = clarifications.trim();
  return `OUTCOME DRAFT:\n${draft.trim()}${notes ? `\nCLARIFICATIONS FROM USER:\n${notes}` : ''}`;
}

/** The questions of an answer that can be asked: an id, a prompt and at least two labelled options each. */
export function askableQuestions(raw: unknown): GateQuestion[] {
  if (!Array.isArray(raw)) return [];
  const out: GateQuestion[] = [];
  for (const entry of raw) {
    if (!isObject(entry)) continue;
    const id = text(entry.id);
    const prompt = text(entry.prompt);
    if (!id || !prompt || out.some((question) => question.id === id)) continue;
    const options: { id: string; label: string }[] = [];
    for (const option of Array.isArray(entry.options) ? entry.options : []) {
      const optionId = isObject(option) ? text(option.id) : '';
      const label = isObject(option) ? text(option.label) : '';
      if (optionId && label && !options.some((seen) => seen.id === optionId)) options.push({ id: optionId, label });
    }
    if (options.length < 2) continue;
    out.push(entry.allow_multiple === true ? { id, prompt, options, allow_multiple: true } : { id, prompt, options });
  }
  return out;
}

/** Reads a checked review answer. */
export function readReview(value: Record<string, unknown>): BriefReview {
  return { ready: value.ready === true, sharpenedOutcome: text(value.sharpened_outcome), questions: askableQuestions(value.questions) };
}

export async function reviewBrief(input: {
  draft: string;
  clarifications: string;
  settings?: LlmSettings;
  chatProvider?: ChatProvider;
  signal?: AbortSignal;
}): Promise<BriefReview> {
  if (!input.draft.trim()) throw new Error(EMPTY_DRAFT);
  const value = await structuredSideCall({
    settings: input.settings,
    chatProvider: input.chatProvider,
    title: REVIEW_TITLE,
    schemaName: REVIEW_SCHEMA_NAME,
    instructions: REVIEW_INSTRUCTIONS,
    payload: reviewPayload(input.draft, input.clarifications),
    schema: REVIEW_SCHEMA,
    signal: input.signal,
  });
  return readReview(value);
}
