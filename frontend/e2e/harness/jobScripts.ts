// The scripted provider's answers for Roduzazed jobs. One provider plays every side of a job,
// chosen by the request it receives, as the core's own job tests choose:
// - the driver: a wake offers the driver's tools (`files_to_pass_coding_agent_this_turn`);
// - the coding agent: host chat turns with the workspace tools (a job's coding threads, a Lite
//   job's chat, the designer's Coder, and any ordinary chat turn);
// - Lite's calls: the intent, handback audit and interjection calls force their functions, the
//   proxy turn offers `mark_outcome_as_fully_delivered`;
// - the designer: its wakes offer `issue_design_challenge`;
// - the desk's brief review: the page's own call with the `roduzazed_brief_review` schema;
// - side: everything else (the preparation passes, titles, summaries).
// Each role answers from its queue first (or a chosen answer); with the queue empty the driver
// blocks the job (so an under-scripted test ends visibly), the coding agent says "Done.", Lite
// hands back, the review says the goal is ready, and the preparation passes answer as a page's
// preparation would, so a job reaches its first wake at once.
import { textReply, toolCallsReply, wholeCompletion, type Answer, type ChatRequest, type ScriptedProvider, type Step } from './scriptedProvider';

export type JobRole = 'driver' | 'coding' | 'designer' | 'lite_intent' | 'lite_proxy' | 'lite_audit' | 'lite_interject' | 'review' | 'side';

type Body = Record<string, any>;

export function offersTool(body: Body, name: string): boolean {
  return Array.isArray(body.tools) && body.tools.some((tool: Body) => tool?.function?.name === name);
}

/** The function a request's `tool_choice` forces; "" when it forces none. */
export function forcedFunction(body: Body): string {
  const choice = body.tool_choice;
  return choice && typeof choice === 'object' && typeof choice.function?.name === 'string' ? choice.function.name : '';
}

/** The schema name of a request that asks for a JSON answer; "" when it asks for none. */
export function schemaName(body: Body): string {
  const format = body.response_format;
  return format && typeof format === 'object' && typeof format.json_schema?.name === 'string' ? format.json_schema.name : '';
}

export function jobRole(body: Body): JobRole {
  const forced = forcedFunction(body);
  if (forced === 'roduzazed_lite_intent') return 'lite_intent';
  if (forced === 'roduzazed_lite_handback') return 'lite_audit';
  if (forced === 'roduzazed_lite_interject') return 'lite_interject';
  if (offersTool(body, 'files_to_pass_coding_agent_this_turn')) return 'driver';
  if (offersTool(body, 'mark_outcome_as_fully_delivered')) return 'lite_proxy';
  if (offersTool(body, 'issue_design_challenge')) return 'designer';
  if (schemaName(body) === 'roduzazed_brief_review') return 'review';
  if (forced) return 'side';
  if (offersTool(body, 'files_make_edits') || offersTool(body, 'workspace_read_files')) return 'coding';
  return 'side';
}

/** One tool call, streamed as a model sends it. */
const callReply = (id: string, name: string, args: Record<string, unknown>): Step[] => toolCallsReply([{ id, name, args }]);

// The driver's decisions.
export const handOffReply = (filesToEdit: string[], filesToCreate: string[], instructions: string, callId = 'call_handoff') =>
  callReply(callId, 'files_to_pass_coding_agent_this_turn', {
    existing_files_to_edit: filesToEdit,
    new_files_to_create: filesToCreate,
    instructions_to_coding_agent_this_turn: instructions,
  });
export const deliveredReply = (summary: string, callId = 'call_done') => callReply(callId, 'mark_outcome_as_fully_delivered', { summary });
export const blockedReply = (summary: string, blocker: string, callId = 'call_blocked') => callReply(callId, 'blocked', { summary, blocker });

// The designer's decisions.
export const challengeReply = (stance: string, mustChange: string, findings = 'Two calls to action compete.') =>
  callReply('call_challenge', 'issue_design_challenge', { findings, proposed_stance: stance, must_change: mustChange });
export const signOffReply = (summary: string) => callReply('call_sign_off', 'mark_design_signed_off', { summary });

// The coding agent's tools.
export const editReply = (callId: string, path: string, from: string, to: string) =>
  callReply(callId, 'files_make_edits', { edits: [{ path, exact_text_to_replace: from, replacement_text: to }] });
export const createReply = (callId: string, path: string, content: string) => callReply(callId, 'files_create_new', { path, content });

/** A wake or turn that says a little and then waits until the job stops it. */
export const stalledReply = (text: string): Step[] => [{ reasoning: text }, { text: `${text}…` }, { stall: true }];

/**
 * A side request's answer carrying `answer`: a call of the function its `tool_choice` names (streamed,
 * or whole when it asked for no stream), else the JSON text, streamed or whole as it was asked.
 */
export function sideReply(body: Body, answer: Record<string, unknown>): Answer {
  const whole = body.stream !== true;
  const name = forcedFunction(body);
  const json = JSON.stringify(answer);
  if (name) {
    if (whole) return wholeCompletion({ content: null, tool_calls: [{ id: 'call_side', type: 'function', function: { name, arguments: json } }] }, 'tool_calls');
    return callReply('call_side', name, answer);
  }
  if (whole) return wholeCompletion({ content: json }, 'stop');
  return textReply(json, { pieces: 2 });
}

// Lite's calls (each a call of the function it forces).
export const intentAnswer = (outcome: string, trigger: string, receipt: string) => ({ outcome_intent: outcome, handback_trigger: trigger, receipt_must_contain: receipt });
export const auditAnswer = (verdict: string, why: string) => ({ verdict, why, focus: '', gaps: '', wall: '' });
export const interjectAnswer = (addressImmediately: string, why = '') => ({ why, process_change: '', added_knowledge: '', address_immediately: addressImmediately });

/** The brief review's answer: the goal is ready, restated. */
export const reviewReady = (sharpened: string) => textReply(JSON.stringify({ ready: true, sharpened_outcome: sharpened, questions: null }), { pieces: 3 });

/**
 * What the preparation passes of a fresh job answer: its truth lines, and (for a job whose outcome has a
 * user-facing surface) tropes, vision and surfaces. The truth says there is no such surface: a job with one
 * runs a look-ahead wake beside each coding turn, and the order of their requests is then the core's to choose.
 */
export const PAGE_TRUTH = ['The page shows the cart total.', 'The total updates when an item is added.'];
export const PREPARATION_ANSWERS: Record<string, Record<string, unknown>> = {
  roduzazed_mise_world_recon_outcome_truth: { hasUiSurface: false, whatShouldBeTrue: PAGE_TRUTH, walkAwayWith: 'the total', mustDo: 'open the cart', canStopThem: 'a slow page' },
  roduzazed_mise_world_recon_design_tropes: { designTropesToAvoid: [{ trope: 'confetti', whyBad: 'noise' }] },
  roduzazed_mise_mockup_vision: { body: 'A calm page with the total in large type under the cart.' },
  roduzazed_mise_visual_surfaces_name: { surfaces: [{ name: 'CartPage', responsibilities: 'shows the total' }] },
};

/** The texts of a request's messages, in order. */
export function messageTexts(body: Body, role?: string): string[] {
  const out: string[] = [];
  for (const message of Array.isArray(body.messages) ? body.messages : []) {
    if (role && message?.role !== role) continue;
    const content = message?.content;
    if (typeof content === 'string') out.push(content);
    else if (Array.isArray(content)) out.push(content.map((part: Body) => (typeof part?.text === 'string' ? part.text : '')).join(''));
  }
  return out;
}

export const lastUserText = (body: Body) => messageTexts(body, 'user').at(-1) ?? '';

/** The handback receipt a Lite coding turn is told to write ("" when its message names none). */
export function receiptPathTold(body: Body): string {
  return /`(_RoduzazedHandback\/[^`]+\.md)`/.exec(lastUserText(body))?.[1] ?? '';
}

/** Whether the request answers the tool call `callId` after its last user message. */
export function answeredThisTurn(body: Body, callId: string): boolean {
  let answered = false;
  for (const message of Array.isArray(body.messages) ? body.messages : []) {
    if (message?.role === 'user') answered = false;
    if (message?.role === 'tool' && message.tool_call_id === callId) answered = true;
  }
  return answered;
}

/** A Lite chat's coding agent: it writes the receipt it is told to write, then says so. */
export function createsReceipts(receiptText: string, otherwise: (body: Body) => Answer = () => textReply('Working on it.')) {
  return (body: Body): Answer => {
    if (answeredThisTurn(body, 'c_receipt')) return textReply('The receipt is written.');
    const path = receiptPathTold(body);
    if (!path) return otherwise(body);
    return createReply('c_receipt', path, receiptText);
  };
}

type Responder = (body: Body) => Answer | Promise<Answer>;

interface Lane {
  queue: Answer[];
  answer: Responder | null;
  seen: ChatRequest[];
}

const ROLES: JobRole[] = ['driver', 'coding', 'designer', 'lite_intent', 'lite_proxy', 'lite_audit', 'lite_interject', 'review', 'side'];

const defaults: Record<JobRole, Responder> = {
  driver: () => blockedReply("The driver's script ran out.", "the driver's script ran out", 'call_script_end'),
  coding: () => textReply('Done.'),
  designer: () => textReply('No tool today.'),
  lite_intent: (body) => sideReply(body, intentAnswer('The greeting works.', 'Hand back when the greeting file exists.', 'What was built and where.')),
  lite_proxy: () => deliveredReply('Delivered.'),
  lite_audit: (body) => sideReply(body, auditAnswer('hand_back', 'The receipt covers it.')),
  lite_interject: (body) => sideReply(body, interjectAnswer('Noted.')),
  review: () => reviewReady('The goal, as written.'),
  side: (body) => sideReply(body, {}),
};

/** The scripts of the jobs of one test file, per role, first come first served. */
export class JobScripts {
  private readonly lanes = new Map<JobRole, Lane>(ROLES.map((role) => [role, { queue: [], answer: null, seen: [] }]));
  private readonly forcedAnswers = new Map<string, Responder>(Object.entries(PREPARATION_ANSWERS).map(([name, answer]) => [name, (body: Body) => sideReply(body, answer)]));
  private waiters: (() => void)[] = [];

  /** Makes the provider answer through these scripts (its turn queue and side answers stay for what none of them takes). */
  install(provider: ScriptedProvider): this {
    provider.setChooser((request) => {
      const role = jobRole(request.body);
      const lane = this.lanes.get(role)!;
      // Titles, summaries and other side calls nobody scripted keep the provider's own short answers.
      const forced = forcedFunction(request.body);
      if (role === 'side' && !lane.answer && !this.forcedAnswers.has(forced)) return undefined;
      lane.seen.push(request);
      for (const wake of this.waiters.splice(0)) wake();
      return { role, answer: this.answer(role, lane, request.body) };
    });
    return this;
  }

  private answer(role: JobRole, lane: Lane, body: Body): Answer | Promise<Answer> {
    const forced = role === 'side' ? this.forcedAnswers.get(forcedFunction(body)) : undefined;
    if (forced) return forced(body);
    if (lane.answer) return lane.answer(body);
    const queued = lane.queue.shift();
    if (queued) return queued;
    return defaults[role](body);
  }

  /** Queues the next answer of a role. */
  queue(role: JobRole, answer: Answer): this {
    this.lanes.get(role)!.queue.push(answer);
    return this;
  }
  driver(answer: Answer): this {
    return this.queue('driver', answer);
  }
  coding(answer: Answer): this {
    return this.queue('coding', answer);
  }
  designer(answer: Answer): this {
    return this.queue('designer', answer);
  }

  /** Replaces the answer of one role outright (its queue is then not used); null goes back to the queue. */
  choose(role: JobRole, answer: Responder | null): this {
    this.lanes.get(role)!.answer = answer;
    return this;
  }

  /** Answers the side requests that force the function `name` (a preparation pass, say). */
  forced(name: string, answer: Responder): this {
    this.forcedAnswers.set(name, answer);
    return this;
  }

  /** The requests of a role received so far, in order. */
  requests(role: JobRole): ChatRequest[] {
    return [...this.lanes.get(role)!.seen];
  }
  count(role: JobRole): number {
    return this.lanes.get(role)!.seen.length;
  }
  /** The side requests received so far that forced the function `name`. */
  forcedCount(name: string): number {
    return this.lanes.get('side')!.seen.filter((request) => forcedFunction(request.body) === name).length;
  }

  /** Waits until `count` requests of the role have arrived; fails after `timeoutMs`. */
  async waitFor(role: JobRole, count: number, timeoutMs = 60000): Promise<void> {
    const deadline = Date.now() + timeoutMs;
    while (this.count(role) < count) {
      const left = deadline - Date.now();
      if (left <= 0) throw new Error(`timed out waiting for ${count} ${role} requests (${this.count(role)} came)`);
      await new Promise<void>((resolve) => {
        const timer = setTimeout(resolve, Math.min(left, 1000));
        this.waiters.push(() => {
          clearTimeout(timer);
          resolve();
        });
      });
    }
  }

  /** Forgets every queue, chosen answer and request (the preparation answers come back). */
  reset(): this {
    for (const lane of this.lanes.values()) {
      lane.queue = [];
      lane.answer = null;
      lane.seen = [];
    }
    this.forcedAnswers.clear();
    for (const [name, answer] of Object.entries(PREPARATION_ANSWERS)) this.forcedAnswers.set(name, (body: Body) => sideReply(body, answer));
    return this;
  }
}
