// Above a chat's composer: the question cards and the approval bar of the
// turn's pending human gates. YOLO mode shows plainly when it is on.
import { useState, useSyncExternalStore, type MouseEvent } from 'react';

import { listHumanGates, resolveHumanGate, subscribeHumanGates, type GateAnswers, type GateQuestion, type HumanGate } from '../../../turn/gates/humanGates';
import { setChatYolo, useChatYolo } from '../../../turn/turnSettings';

export function useHumanGates(): readonly HumanGate[] {
  return useSyncExternalStore(subscribeHumanGates, listHumanGates, listHumanGates);
}

const baseName = (path: string) => path.split('/').filter(Boolean).pop() ?? path;

/** The kind and body words of an approval row. */
export function approvalWords(gate: HumanGate): { kind: string; body: string; tooltip: string } {
  const operation = gate.operation!;
  const reasons = operation.reasons.length ? ` — ${operation.reasons.join('; ')}` : '';
  if (operation.kind === 'file-edit') {
    // Until the core's request names the paths, those the finished call's arguments name are shown.
    const paths = operation.paths.length > 0 ? operation.paths : (operation.paintedPaths ?? []);
    const t = Math.max(paths.length, operation.targetCount);
    const kind = operation.requiresApprovalInYolo ? (t <= 1 ? 'Protected edit' : `${t} protected edits`) : t <= 1 ? '1 edit' : `${t} edits`;
    const names = paths.map(baseName).join(', ');
    const body = (names || (t === 1 || t === 0 ? '1 file' : `${t} files`)) + reasons;
    return { kind, body, tooltip: paths.join('\n') || operation.description };
  }
  const description = operation.description.length > 96 ? `${operation.description.slice(0, 95)}…` : operation.description;
  return { kind: 'Command', body: (description ? `$ ${description}` : 'command') + reasons, tooltip: operation.description };
}

/**
 * Answers a gate from one of its buttons. The button goes with the gate, so when it had the focus
 * (a keyboard answer) the focus goes back to the chat's message box instead of the page.
 */
function decideAndReturnFocus(event: MouseEvent<HTMLButtonElement>, gateId: string, answer: Parameters<typeof resolveHumanGate>[1]) {
  const button = event.currentTarget;
  const box = button.closest('[data-testid=composer]')?.querySelector<HTMLElement>('[data-testid=composer-input]');
  const hadFocus = document.activeElement === button;
  resolveHumanGate(gateId, answer);
  if (hadFocus) box?.focus();
}

export function ApprovalBar({ chatId, compact = false }: { chatId: string; compact?: boolean }) {
  const gates = useHumanGates().filter((gate) => gate.kind === 'approval' && gate.threadId === chatId);
  const yolo = useChatYolo(chatId);
  if (gates.length === 0) return null;
  return (
    <div className={`approval-bar${compact ? ' approval-bar-compact' : ''}`} data-testid="approval-bar" role="region" aria-label="Approvals">
      {yolo && <div className="approval-yolo-on">YOLO mode is on: edits are approved without asking.</div>}
      {gates.map((gate) => {
        const words = approvalWords(gate);
        const protectedEdit = gate.operation?.requiresApprovalInYolo === true;
        return (
          <div key={gate.gateId} className="approval-row" data-testid="approval-row" title={words.tooltip}>
            <span className="approval-head">{compact ? 'Approval' : 'Approval required'}</span>
            <span className="approval-kind">{words.kind}</span>
            <span className="approval-body">{words.body}</span>
            <span className="approval-buttons">
              <button type="button" className="approval-approve" onClick={(event) => decideAndReturnFocus(event, gate.gateId, { approved: true })}>
                Approve
              </button>
              <button type="button" className="approval-reject" onClick={(event) => decideAndReturnFocus(event, gate.gateId, { approved: false, reason: 'user_rejected' })}>
                Reject
              </button>
              {!protectedEdit && (
                <button type="button" className="approval-yolo" title="Turn on YOLO mode and continue without this approval" onClick={() => setChatYolo(chatId, true)}>
                  {compact ? 'YOLO' : 'Activate YOLO mode'}
                </button>
              )}
            </span>
          </div>
        );
      })}
    </div>
  );
}

/** A text cut to n characters, ending in "…" after trimming. */
function cut(value: string, n: number): string {
  return value.length > n ? `${value.slice(0, n).trim()}…` : value;
}

export function collapsedQuestionText(questions: readonly GateQuestion[]): string {
  if (questions.length <= 1) return cut(questions[0]?.prompt ?? '', 96);
  return `${cut(questions[0].prompt, 72)} · ${questions.length} questions`;
}

interface Choice {
  optionIds: string[];
  other: boolean;
  text: string;
}

/** Whether every question has a chosen option or a non-blank other text. */
export function canSubmit(questions: readonly GateQuestion[], choices: Record<string, Choice>): boolean {
  return questions.every((question) => {
    const choice = choices[question.id];
    return choice ? (choice.other ? choice.text.trim() !== '' : choice.optionIds.length > 0) : false;
  });
}

export function answersOf(questions: readonly GateQuestion[], choices: Record<string, Choice>): GateAnswers {
  const out: GateAnswers = {};
  for (const question of questions) {
    const choice = choices[question.id];
    if (!choice) continue;
    out[question.id] = choice.other ? { type: 'other', text: choice.text.trim() } : { type: 'option', optionIds: [...choice.optionIds] };
  }
  return out;
}

/** Choosing an option: single-choice questions keep the last one, multi-choice ones toggle. */
export function choose(choice: Choice | undefined, optionId: string, multiple: boolean): Choice {
  const current = choice ?? { optionIds: [], other: false, text: '' };
  if (!multiple) return { ...current, other: false, optionIds: [optionId] };
  const has = current.optionIds.includes(optionId);
  return { ...current, other: false, optionIds: has ? current.optionIds.filter((id) => id !== optionId) : [...current.optionIds, optionId] };
}

export function QuestionCard({ gate, rail = false }: { gate: HumanGate; rail?: boolean }) {
  const questions = gate.questions ?? [];
  const [open, setOpen] = useState(true);
  const [choices, setChoices] = useState<Record<string, Choice>>({});
  const complete = canSubmit(questions, choices);
  const submit = () => complete && resolveHumanGate(gate.gateId, answersOf(questions, choices));
  const update = (id: string, next: Choice) => setChoices((all) => ({ ...all, [id]: next }));
  const expanded = rail || open;
  return (
    <div className={`question-card${rail ? ' question-card-rail' : ''}`} data-testid="question-card">
      <div className="question-head">
        {rail ? (
          <span className="question-title">Clarifying Question</span>
        ) : (
          <button type="button" className="question-title" aria-expanded={open} onClick={() => setOpen((value) => !value)}>
            Clarifying Question
          </button>
        )}
        {!expanded && <span className="question-collapsed">{collapsedQuestionText(questions)}</span>}
        <button type="button" className="question-dismiss" title="Dismiss without answering" aria-label="Dismiss without answering" onClick={() => resolveHumanGate(gate.gateId, {})}>
          ✕
        </button>
      </div>
      {expanded && (
        <div className="question-body">
          {questions.map((question, index) => {
            const choice = choices[question.id];
            return (
              <fieldset key={question.id} className="question" style={rail ? { animationDelay: `${index * 60}ms` } : undefined}>
                <legend>
                  {index + 1}. {question.prompt}
                  {question.allow_multiple && <span className="question-multi">multi</span>}
                </legend>
                {choice?.other ? (
                  <div className="question-other">
                    <input
                      autoFocus
                      value={choice.text}
                      placeholder="Type your answer"
                      onChange={(event) => update(question.id, { ...choice, text: event.target.value })}
                      onKeyDown={(event) => {
                        if (event.key === 'Enter') {
                          event.preventDefault();
                          submit();
                        }
                      }}
                    />
                    <button type="button" onClick={() => update(question.id, { ...choice, other: false })}>
                      Back
                    </button>
                  </div>
                ) : (
                  <div className="question-options">
                    {question.options.map((option) => (
                      <button
                        key={option.id}
                        type="button"
                        className={`question-option${choice?.optionIds.includes(option.id) ? ' question-option-chosen' : ''}`}
                        aria-pressed={choice?.optionIds.includes(option.id) ?? false}
                        onClick={() => update(question.id, choose(choice, option.id, question.allow_multiple === true))}
                      >
                        {option.label}
                      </button>
                    ))}
                    <button type="button" className="question-option question-option-other" onClick={() => update(question.id, { optionIds: [], other: true, text: choice?.text ?? '' })}>
                      Other (type a custom answer)
                    </button>
                  </div>
                )}
              </fieldset>
            );
          })}
          <button type="button" className="question-submit" disabled={!complete} onClick={submit}>
            Submit
          </button>
        </div>
      )}
    </div>
  );
}

/** The chat's question cards (the Roduzazed set-up's are shown in its own dialog). */
export function QuestionStrip({ chatId }: { chatId: string }) {
  const gates = useHumanGates().filter((gate) => gate.kind === 'question' && gate.threadId === chatId && !gate.threadId.startsWith('roduzazed-setup:'));
  if (gates.length === 0) return null;
  return (
    <div className="question-strip" data-testid="question-strip">
      {gates.map((gate) => (
        <QuestionCard key={gate.gateId} gate={gate} />
      ))}
    </div>
  );
}
