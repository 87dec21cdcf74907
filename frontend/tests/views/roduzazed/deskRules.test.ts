import { afterEach, describe, expect, it } from 'vitest';

import { normaliseRoduzazedJob, type RoduzazedJob } from '../../../src/roduzazed/jobRecord';
import { askableQuestions, readReview, reviewPayload } from '../../../src/views/roduzazed/desk/briefReview';
import { pastDetail } from '../../../src/views/roduzazed/desk/DeskRuns';
import {
  answersText,
  appendClarification,
  attachFolder,
  chooseMainFolder,
  CLARIFY_KEY,
  goLabel,
  NO_FOLDER,
  NO_LLM,
  NO_OUTCOME,
  openingTab,
  readClarifySetting,
  settledTab,
  startProblem,
  toggleWritable,
  writeClarifySetting,
} from '../../../src/views/roduzazed/desk/deskRules';
import { deskMicTitle, withTranscript } from '../../../src/views/roduzazed/desk/DeskWritingArea';
import { pastRowTitle, runMenuPlacement, runRowMeta, runRowNote, sidebarToggleMarks, sidebarToggleTitle } from '../../../src/views/roduzazed/sidebar/sidebarTexts';
import type { GateQuestion } from '../../../src/turn/gates/humanGates';
import { coreJob, type JobEntryFields } from '../../support/roduzazedTable';

const job = (fields: JobEntryFields): RoduzazedJob => normaliseRoduzazedJob(coreJob({ id: 'j', status: 'running', ...fields }))!;

afterEach(() => window.localStorage.clear());

describe('the stored clarify switch', () => {
  it.each([
    [null, true],
    ['1', true],
    ['true', true],
    ['', true],
    ['yes', true],
    ['0', false],
    ['false', false],
  ])('stored %j reads as %s', (stored, on) => {
    if (stored !== null) window.localStorage.setItem(CLARIFY_KEY, stored);
    expect(readClarifySetting()).toBe(on);
  });

  it('is written as "1" or "0"', () => {
    writeClarifySetting(false);
    expect(window.localStorage.getItem(CLARIFY_KEY)).toBe('0');
    expect(readClarifySetting()).toBe(false);
    writeClarifySetting(true);
    expect(window.localStorage.getItem(CLARIFY_KEY)).toBe('1');
  });
});

describe('the brief review', () => {
  it.each([
    ['Ship it', '', 'OUTCOME DRAFT:\nShip it'],
    ['  Ship it \n', 'scope: api', 'OUTCOME DRAFT:\nShip it\nCLARIFICATIONS FROM USER:\nscope: api'],
    ['Ship it', '   ', 'OUTCOME DRAFT:\nShip it'],
  ])('reads draft %j with clarifications %j', (draft, notes, payload) => {
    expect(reviewPayload(draft, notes)).toBe(payload);
  });

  const two = [
    { id: 'a', label: 'A' },
    { id: 'b', label: 'B' },
  ];
  it.each([
    ['no list', null, []],
    ['no options', [{ id: 'q', prompt: 'Which?' }], []],
    ['one option', [{ id: 'q', prompt: 'Which?', options: [{ id: 'a', label: 'A' }] }], []],
    ['two options', [{ id: 'q', prompt: 'Which?', options: two }], ['q']],
    ['no id', [{ id: ' ', prompt: 'Which?', options: two }], []],
    ['no prompt', [{ id: 'q', prompt: '', options: two }], []],
    ['options without labels do not count', [{ id: 'q', prompt: 'Which?', options: [{ id: 'a', label: 'A' }, { id: 'b', label: '' }] }], []],
    ['a repeated question id', [{ id: 'q', prompt: 'One?', options: two }, { id: 'q', prompt: 'Two?', options: two }], ['q']],
    ['the askable ones of a mix', [{ id: 'x', prompt: 'X?', options: [] }, { id: 'y', prompt: 'Y?', options: two }], ['y']],
  ])('keeps the askable questions: %s', (_name, raw, ids) => {
    expect(askableQuestions(raw).map((question) => question.id)).toEqual(ids);
  });

  it('reads an answer', () => {
    expect(readReview({ ready: true, sharpened_outcome: '  Tight goal. ', questions: null })).toEqual({ ready: true, sharpenedOutcome: 'Tight goal.', questions: [] });
    expect(readReview({ ready: false, sharpened_outcome: null, questions: [{ id: 'q', prompt: 'P', allow_multiple: true, options: two }] }).questions).toEqual([
      { id: 'q', prompt: 'P', allow_multiple: true, options: two },
    ]);
  });
});

describe('the answers of the clarifying questions', () => {
  const questions: GateQuestion[] = [
    { id: 'scope', prompt: 'Scope?', options: [{ id: 'api', label: 'The API' }, { id: 'ui', label: 'The UI' }] },
    { id: 'done', prompt: 'Done when?', options: [{ id: 'tests', label: 'Tests pass' }, { id: 'ship', label: 'Shipped' }] },
  ];
  it.each([
    ['one answer alone', questions.slice(0, 1), { scope: { type: 'option', optionIds: ['ui'] } }, 'The UI'],
    ['several chosen options of one question', questions.slice(0, 1), { scope: { type: 'option', optionIds: ['api', 'ui'] } }, 'The API, The UI'],
    ['several questions', questions, { scope: { type: 'option', optionIds: ['api'] }, done: { type: 'other', text: ' when I say so ' } }, 'scope: The API; done: when I say so'],
    ['a dismissed card', questions, {}, ''],
    ['one of two answered', questions, { done: { type: 'option', optionIds: ['ship'] } }, 'Shipped'],
    ['a blank other text', questions.slice(0, 1), { scope: { type: 'other', text: '  ' } }, ''],
  ] as const)('%s', (_name, asked, answers, textValue) => {
    expect(answersText(asked, answers as never)).toBe(textValue);
  });

  it.each([
    ['', 'The UI', 'The UI'],
    ['scope: api', 'The UI', 'scope: api\n\nThe UI'],
  ])('appends %j to %j', (before, answer, after) => {
    expect(appendClarification(before, answer)).toBe(after);
  });
});

describe('the checks before a start, in order', () => {
  it.each([
    [{ outcome: ' ', folder: '', llmReady: false }, NO_OUTCOME],
    [{ outcome: 'Goal', folder: '', llmReady: false }, NO_FOLDER],
    [{ outcome: 'Goal', folder: ' ', llmReady: true }, NO_FOLDER],
    [{ outcome: 'Goal', folder: '/p', llmReady: false }, NO_LLM],
    [{ outcome: 'Goal', folder: '/p', llmReady: true }, null],
  ])('%j', (input, problem) => {
    expect(startProblem(input)).toBe(problem);
  });

  it('spells the texts', () => {
    expect([NO_OUTCOME, NO_FOLDER, NO_LLM]).toEqual([
      'Describe the outcome or goal you want Roduzazed to deliver.',
      'Choose a workspace folder before activating Roduzazed.',
      'Connect an OpenRouter key or OpenAI-compatible endpoint and choose a model.',
    ]);
  });
});

describe('the go button and the writing area', () => {
  it.each([
    [{ clarify: false, phase: 'compose', progress: null }, 'Start Roduzazed'],
    [{ clarify: true, phase: 'compose', progress: null }, 'Continue'],
    [{ clarify: true, phase: 'reviewing', progress: 'thinking' }, 'Thinking…'],
    [{ clarify: true, phase: 'reviewing', progress: 'reviewing' }, 'Reviewing…'],
    [{ clarify: true, phase: 'questions', progress: null }, 'Continue'],
  ] as const)('%j says %j', (input, label) => {
    expect(goLabel(input)).toBe(label);
  });

  it.each([
    [{ recording: false, transcribing: false, stopping: false }, 'Speak your outcome'],
    [{ recording: true, transcribing: false, stopping: false }, 'Stop recording'],
    [{ recording: false, transcribing: true, stopping: false }, 'Transcribing…'],
  ])('the microphone in %j says %j', (state, title) => {
    expect(deskMicTitle(state)).toBe(title);
  });

  it.each([
    ['', 'hello', 'hello'],
    ['Build', 'it now', 'Build it now'],
    ['Build  \n', 'it', 'Build it'],
  ])('%j with the transcript %j', (draft, piece, next) => {
    expect(withTranscript(draft, piece)).toBe(next);
  });
});

describe('the run folders', () => {
  const attached = [
    { folder: '/lib', isWritable: false },
    { folder: '/docs', isWritable: true },
  ];
  it('drops a new main folder from the attached list', () => {
    expect(chooseMainFolder(attached, '/lib')).toEqual([{ folder: '/docs', isWritable: true }]);
  });
  it.each([
    ['the main folder', '/main', attached],
    ['an attached folder', '/docs', attached],
    ['a blank', ' ', attached],
    ['a new folder, read-only', '/new', [...attached, { folder: '/new', isWritable: false }]],
  ])('attaching %s', (_name, folder, after) => {
    expect(attachFolder(attached, '/main', folder)).toEqual(after);
  });
  it('toggles write access of one folder', () => {
    expect(toggleWritable(attached, '/lib')).toEqual([
      { folder: '/lib', isWritable: true },
      { folder: '/docs', isWritable: true },
    ]);
  });
});

describe('the desk tab', () => {
  it.each([
    [[], 'run'],
    [['done', 'failed'], 'run'],
    [['paused'], 'live'],
    [['cancelling'], 'live'],
    [['done', 'running'], 'live'],
  ])('opens on statuses %j as %s', (statuses, tab) => {
    expect(openingTab(statuses.map((status) => ({ status })))).toBe(tab);
  });
  it.each([
    ['live', 1, 0, 'live'],
    ['live', 0, 2, 'past'],
    ['live', 0, 0, 'run'],
    ['run', 0, 2, 'run'],
    ['past', 0, 0, 'past'],
  ] as const)('%s with %i live and %i past stays or moves to %s', (tab, live, past, next) => {
    expect(settledTab(tab, live, past)).toBe(next);
  });
});

describe('the past row detail line', () => {
  const long = 'word '.repeat(40).trim();
  it.each([
    [{ status: 'done', summary: 'All green.' }, 'All green.'],
    [{ status: 'blocked', blocker: 'Which database?' }, 'Which database?'],
    [{ status: 'blocked' }, 'Needs a decision from you.'],
    [{ status: 'failed', summary: 'Broke.' }, ''],
    [{ status: 'done', summary: long }, long.slice(0, 109)],
  ])('%j', (fields, detail) => {
    expect(pastDetail(job(fields))).toBe(detail);
  });
});

describe('the sidebar texts', () => {
  it.each([
    [false, 0, 'Open Roduzazed Autonomous'],
    [false, 3, 'Open Roduzazed Autonomous'],
    [true, 1, 'Close Roduzazed (1 goal running)'],
    [true, 2, 'Close Roduzazed (2 goals running)'],
    [true, 0, 'Close Roduzazed (0 goals running)'],
  ])('the button when open=%s with %i running', (open, count, title) => {
    expect(sidebarToggleTitle(open, count)).toBe(title);
  });

  it.each([
    [[], [], { running: false, completed: false }],
    [[{ status: 'running' }], [{ status: 'done' }], { running: true, completed: false }],
    [[], [{ status: 'failed' }], { running: false, completed: false }],
    // A cancelled run is no completed one.
    [[], [{ status: 'failed' }, { status: 'cancelled' }], { running: false, completed: false }],
    [[], [{ status: 'cancelled' }, { status: 'done' }], { running: false, completed: true }],
  ])('the button marks for running %j and past %j', (running, past, marks) => {
    expect(sidebarToggleMarks({ running: running.map(job), past: past.map(job) })).toEqual(marks);
  });

  const now = 10 * 3_600_000;
  it.each([
    [{ status: 'running', startedAtMs: now - 5 * 60_000, projectFolder: '/w/proj' }, 'Running · 5 min · proj'],
    [{ status: 'cancelling', startedAtMs: now - 20_000, projectFolder: 'C:\\w\\app' }, 'Running · < 1 min · app'],
    [{ status: 'paused', startedAtMs: now - 3 * 3_600_000, projectFolder: '/w/proj' }, 'Paused · 3 hrs ago · proj'],
    [{ status: 'blocked', startedAtMs: now - 4 * 3_600_000, finishedAtMs: now - 3_600_000, projectFolder: '/w/proj' }, 'Blocked · 1 hr ago · proj'],
  ])('a row of %j', (fields, meta) => {
    expect(runRowMeta(job(fields), now)).toBe(meta);
  });

  it.each([
    [{ outcomeIntent: ' Add   a login ', projectFolder: '/w/proj' }, 'Add a login · proj'],
    [{ outcomeIntent: '', projectFolder: '/w/proj' }, 'Roduzazed run · proj'],
    [{ outcomeIntent: 'Goal', projectFolder: '' }, 'Goal'],
  ])('a past row of %j', (fields, title) => {
    expect(pastRowTitle(job({ status: 'done', ...fields }))).toBe(title);
  });

  it.each([
    [{ blocker: 'Pick one', summary: 'S' }, 'Pick one'],
    [{ summary: 'S' }, 'S'],
    [{}, ''],
  ])('a row note of %j', (fields, note) => {
    expect(runRowNote(job({ status: 'blocked', ...fields }))).toBe(note);
  });
});

describe('the run menu placement', () => {
  const viewport = { width: 1000, height: 800 };
  it.each([
    ['under the button, right-aligned', { top: 100, bottom: 120, right: 600 }, { left: 452, top: 120, above: false }],
    ['kept 8 px inside on the left', { top: 100, bottom: 120, right: 60 }, { left: 8, top: 120, above: false }],
    ['kept 8 px inside on the right', { top: 100, bottom: 120, right: 1200 }, { left: 844, top: 120, above: false }],
    ['above when the room below is short and above is larger', { top: 740, bottom: 760, right: 600 }, { left: 452, top: 628, above: true }],
    ['below when both are short and below is larger', { top: 60, bottom: 700, right: 600 }, { left: 452, top: 680, above: false }],
  ])('%s', (_name, button, place) => {
    expect(runMenuPlacement(button, viewport)).toEqual(place);
  });
});
