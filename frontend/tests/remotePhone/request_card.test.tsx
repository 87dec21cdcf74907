// The question and approval cards a phone answers for the desktop's turn.
import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';

import type { PhoneRequest } from '../../src/remotePhone/phoneThread';
import { RequestCard } from '../../src/views/remotePhone/RequestCard';
import { testRoot } from '../support/testRoot';

const page = testRoot();

const buttonNamed = (label: string) => Array.from(page.container.querySelectorAll('button')).find((button) => button.textContent === label)!;

describe('the request cards', () => {
  it('answers a question with the chosen option once every question has one', () => {
    const onAnswer = vi.fn(async () => {});
    const request: PhoneRequest = {
      kind: 'question',
      requestId: 'q1',
      threadId: 'c1',
      turnId: 't1',
      questions: [{ id: 'colour', prompt: 'Which colour?', options: [{ id: 'blue', label: 'Blue' }, { id: 'green', label: 'Green' }] }],
    };
    act(() => page.root.render(<RequestCard request={request} onAnswer={onAnswer} />));
    expect(buttonNamed('Submit').disabled).toBe(true);
    act(() => buttonNamed('Green').click());
    act(() => buttonNamed('Blue').click());
    act(() => buttonNamed('Submit').click());
    expect(onAnswer).toHaveBeenCalledWith(request, { ok: true, answers: { colour: { type: 'option', optionIds: ['blue'] } } });
  });

  it.each([
    ['Approve', { ok: true, approved: true, reason: '' }],
    ['Reject', { ok: true, approved: false, reason: 'user_rejected' }],
  ])('%s answers the approval', (label, reply) => {
    const onAnswer = vi.fn(async () => {});
    const request: PhoneRequest = { kind: 'approval', requestId: 'r1', threadId: 'c1', turnId: 't1', toolId: 'call_1', toolName: 'files_make_edits', paths: ['src/app.ts'] };
    act(() => page.root.render(<RequestCard request={request} onAnswer={onAnswer} />));
    expect(page.container.textContent).toContain('Edit src/app.ts');
    act(() => buttonNamed(label).click());
    expect(onAnswer).toHaveBeenCalledWith(request, reply);
  });
});
