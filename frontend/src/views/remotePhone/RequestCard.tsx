// A question or an edit approval the desktop's turn waits on, answered from
// the phone.
import { useState } from 'react';

import type { JsonObject } from '../../tunnel/brokerProtocol';
import { approvalAnswer, questionAnswers, type PhoneRequest } from '../../remotePhone/phoneThread';

interface RequestCardProps {
  request: Exclude<PhoneRequest, { kind: 'unreadable' }>;
  onAnswer(request: PhoneRequest, reply: JsonObject): Promise<void>;
}

export function RequestCard({ request, onAnswer }: RequestCardProps) {
  if (request.kind === 'approval') {
    return (
      <section className="rcp-card" data-testid="phone-approval" role="group" aria-label="Approval required">
        <div className="rcp-card-head">Approval required</div>
        <div className="rcp-card-body">
          {request.paths.length > 0 ? `Edit ${request.paths.join(', ')}` : 'The agent wants to edit files.'}
        </div>
        <div className="rcp-card-actions">
          <button type="button" className="rcp-primary" onClick={() => void onAnswer(request, approvalAnswer(true))}>
            Approve
          </button>
          <button type="button" className="rcp-ghost" onClick={() => void onAnswer(request, approvalAnswer(false))}>
            Reject
          </button>
        </div>
      </section>
    );
  }
  return <QuestionCard request={request} onAnswer={onAnswer} />;
}

function QuestionCard({ request, onAnswer }: { request: Extract<PhoneRequest, { kind: 'question' }>; onAnswer: RequestCardProps['onAnswer'] }) {
  const [choices, setChoices] = useState<Record<string, string[]>>({});
  const complete = request.questions.every((question) => (choices[question.id] ?? []).length > 0);
  const choose = (questionId: string, optionId: string, many: boolean) =>
    setChoices((current) => {
      const held = current[questionId] ?? [];
      if (!many) return { ...current, [questionId]: [optionId] };
      return { ...current, [questionId]: held.includes(optionId) ? held.filter((id) => id !== optionId) : [...held, optionId] };
    });
  return (
    <section className="rcp-card" data-testid="phone-question" role="group" aria-label="Question">
      {request.questions.map((question) => (
        <fieldset key={question.id} className="rcp-question">
          <legend className="rcp-card-head">{question.prompt}</legend>
          {question.options.map((option) => {
            const chosen = (choices[question.id] ?? []).includes(option.id);
            return (
              <button
                key={option.id}
                type="button"
                className={`rcp-option${chosen ? ' rcp-option-on' : ''}`}
                aria-pressed={chosen}
                onClick={() => choose(question.id, option.id, question.allow_multiple === true)}
              >
                {option.label}
              </button>
            );
          })}
        </fieldset>
      ))}
      <div className="rcp-card-actions">
        <button type="button" className="rcp-primary" disabled={!complete} onClick={() => void onAnswer(request, questionAnswers(choices))}>
          Submit
        </button>
      </div>
    </section>
  );
}
