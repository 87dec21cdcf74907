// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { createYoloSwitch } from '../../../../src/llm/yoloSwitch';
import { createLiteYoloKeeper } from '../../../../src/views/chat/composer/liteYolo';

type Step = ['start'] | ['live', string | null] | ['user', boolean];

function run(initial: boolean, steps: Step[]) {
  const yolo = createYoloSwitch();
  yolo.setChatYolo('chat', initial);
  const keeper = createLiteYoloKeeper(yolo);
  const seen: boolean[] = [];
  for (const step of steps) {
    if (step[0] === 'start') keeper.started('chat');
    else if (step[0] === 'live') keeper.observe('chat', step[1]);
    else yolo.setChatYolo('chat', step[1]);
    seen.push(yolo.isChatYolo('chat'));
  }
  return { seen, remembered: keeper.remembered('chat') };
}

describe('YOLO of a chat taken over by Lite', () => {
  it.each<[string, boolean, Step[], boolean[], boolean | null]>([
    ['a start turns it on and the end gives SAFE back', false, [['start'], ['live', 'j1'], ['live', null]], [true, true, false], null],
    ['a chat that was YOLO stays YOLO after the job', true, [['start'], ['live', 'j1'], ['live', null]], [true, true, true], null],
    ['a start the job list has not shown yet keeps its hold', false, [['start'], ['live', null], ['live', null]], [true, true, true], false],
    ['a live job found without a start is held too', false, [['live', 'j1'], ['live', null]], [true, false], null],
    ['the same live job seen again changes nothing', false, [['start'], ['live', 'j1'], ['user', false], ['live', 'j1']], [true, true, false, false], false],
    ['a user who turns YOLO off during the job keeps the old value at its end', true, [['live', 'j1'], ['user', false], ['live', null]], [true, false, true], null],
    ['a new job in the chat gives back the old value and holds again', false, [['live', 'j1'], ['live', 'j2'], ['live', null]], [true, true, false], null],
    ['no job and no start touches nothing', false, [['live', null], ['user', true], ['live', null]], [false, true, true], null],
    ['a second start during the job remembers the first value', false, [['start'], ['live', 'j1'], ['start'], ['live', null]], [true, true, true, false], null],
  ])('%s', (_name, initial, steps, seen, remembered) => {
    expect(run(initial, steps)).toEqual({ seen, remembered });
  });

  it('keeps the chats apart', () => {
    const yolo = createYoloSwitch();
    const keeper = createLiteYoloKeeper(yolo);
    yolo.setChatYolo('a', false);
    yolo.setChatYolo('b', true);
    keeper.observe('a', 'ja');
    keeper.observe('b', 'jb');
    keeper.observe('a', null);
    expect([yolo.isChatYolo('a'), yolo.isChatYolo('b'), keeper.remembered('b')]).toEqual([false, true, true]);
  });
});
