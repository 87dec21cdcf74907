// A research call's card drawn from observations of the core's shape: a chip per job that names its
// question, with its answer once completed, the call's wait hint while it runs, and no chip for a job
// under keys no writer writes.
import { act } from 'react';
import { describe, expect, it } from 'vitest';

import type { FeedItem } from '../../../../src/feed/feedItem';
import type { ToolRow } from '../../../../src/turn/tools/toolEvents';
import { ResearchCard } from '../../../../src/views/chat/transcript/tools/ResearchCard';
import { testRoot } from '../../../support/testRoot';

const LONG = `How does the parser recover from an unterminated string literal when ${'it meets the end of the file '.repeat(3)}?`;

// A job entry as the core writes it: the question under "question" and "query", the answer under "answer" and "summary".
const job = (index: number, question: string, status: string, answer?: string) => ({
  id: `call_r:${index}`,
  question,
  query: question,
  status,
  ...(answer === undefined ? {} : { answer, summary: answer }),
});

const call = (status: string, observation: Record<string, unknown>): FeedItem => ({
  id: 'call_r',
  type: 'tool',
  name: 'research.web',
  status,
  wireKind: 'research',
  label: 'Research',
  createdAt: new Date().toISOString(),
  observation,
});

const view = testRoot();

function draw(event: FeedItem, status: 'running' | 'done') {
  const row: ToolRow = { type: 'event', id: event.id, event, status };
  act(() => view.root.render(<ResearchCard row={row} chatId="chat-1" settled={status === 'done'} />));
}

const chips = () =>
  [...view.container.querySelectorAll('.research-job')].map((node) => ({
    status: node.getAttribute('data-status'),
    text: node.querySelector('.research-job-text')?.textContent,
    answer: node.querySelector('button') !== null,
  }));

describe('a research call card', () => {
  it.each([
    [
      'a finished call with the jobs the core writes',
      'done',
      { kind: 'research.web', queries: ['vite ssr'], query: 'vite ssr', jobs: [job(0, 'vite ssr', 'completed', 'Use ssrLoadModule.')], waitBudgetSeconds: 0, waitHint: '' },
      [{ status: 'completed', text: 'vite ssr', answer: true }],
      '',
    ],
    [
      'a long question, clipped',
      'done',
      { kind: 'research.web', queries: [LONG], query: LONG, jobs: [job(0, LONG, 'failed')], waitBudgetSeconds: 0, waitHint: '' },
      [{ status: 'failed', text: `${LONG.replace(/\s+/g, ' ').trim().slice(0, 93)}…`, answer: false }],
      '',
    ],
    [
      'a running face with its hint',
      'running',
      { kind: 'research.web', progress: [], jobs: [job(0, 'bun test flags', 'running')], waitBudgetSeconds: 0, waitHint: 'Reading the pages' },
      [{ status: 'running', text: 'bun test flags', answer: false }],
      'Reading the pages',
    ],
    [
      'a job under keys no writer writes',
      'done',
      { kind: 'research.web', jobs: [{ id: 'call_r:0', title: 'vite ssr', status: 'completed' }], waitBudgetSeconds: 0, waitHint: '' },
      [],
      '',
    ],
  ] as const)('%s', (_name, status, observation, expected, hint) => {
    draw(call(status, observation), status);
    expect(chips()).toEqual(expected);
    expect(view.container.querySelector('.research-card-wait')?.textContent ?? '').toBe(hint);
  });
});
