// The seals the core writes, as its own test of every way a turn ends keeps them (the window chat's and a
// Roduzazed job's coding turns, tests/agent/loop/end/fixtures/seals/), through the page's notice handler: each
// is taken by the seal's reader and ends its turn's reply as the user sees it.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { threadActiveRun, threadFeedItems } from '../../../src/feed/feedStore';
import { readHostTurnSeal } from '../../../src/core/pageRecords.generated';
import { handleNotify } from '../../../src/turn/hostTurn/notices';
import { keepHostTurnStage } from '../../support/hostTurnStage';

keepHostTurnStage('seal-chat');

/** The seal notices a fixture keeps, by the name of the way their turn ended, each turn's masked ids its own. */
function sealsOf(fixture: string): [string, Record<string, unknown>][] {
  const path = join(__dirname, '../../../../tests/agent/loop/end/fixtures/seals', `${fixture}.txt`);
  const lines = readFileSync(path, 'utf8').split('\n');
  const seals: [string, Record<string, unknown>][] = [];
  for (let at = 0; at + 1 < lines.length; at += 2) {
    const line = lines[at + 1].replace(/<uuid>/g, `u${at}`);
    seals.push([lines[at].replace(/^=== /, ''), JSON.parse(line).payload]);
  }
  return seals;
}

interface Ending {
  readonly content: string;
  readonly stopped?: boolean;
  readonly error?: string;
  readonly totalTokens?: number;
}

const endings: Record<string, Ending> = {
  'completed after tool rounds': { content: 'Bumped.', totalTokens: 580 },
  completed: { content: 'It is 2.', totalTokens: 120 },
  'stopped by the user': { content: '', stopped: true, error: 'Stopped by you.' },
  failed: { content: '', error: 'OpenAI-compatible endpoint error (401 Unauthorized): {"error":{"message":"bad key"}}' },
  'roduzazed mode': { content: 'The unit is 3.', totalTokens: 350 },
  'queued message': { content: 'Queued and answered.', totalTokens: 120 },
  'completed after a restart': { content: 'Still 2.', totalTokens: 120 },
  'stopped by the quit': { content: '', stopped: true, error: 'Stopped by you.' },
};

describe("the core's seals", () => {
  it.each(sealsOf('window_chat'))('a window turn %s ends its reply so', async (name, notice) => {
    const seal = readHostTurnSeal(notice.body);
    expect(seal).not.toBeNull();
    const { threadId, turnId, sessionId, assistantLiveId } = seal!;
    await handleNotify({ action: 'host_turn_context', body: { threadId, turnId, sessionId, assistantLiveId, text: 'Go.' } });
    await handleNotify(notice);
    const reply = threadFeedItems('seal-chat').find((item) => item.id === assistantLiveId)!;
    const ending = endings[name];
    expect(ending).toBeDefined();
    expect(reply.content).toBe(ending.content);
    expect(reply.metadata).toMatchObject({ streaming: false, pending: false, model: 'local/coder' });
    expect(reply.metadata?.stopped).toBe(ending.stopped);
    expect(reply.metadata?.error).toBe(ending.error);
    expect((reply.metadata?.usage as { total_tokens?: number } | undefined)?.total_tokens).toBe(ending.totalTokens);
    expect(threadActiveRun('seal-chat').turnId).toBe('');
  });

  it.each(sealsOf('roduzazed_job'))("a job's coding turn %s is taken with its receipt", (_name, notice) => {
    const seal = readHostTurnSeal(notice.body);
    expect(seal?.roduzazedDriven).toBe(true);
    expect(seal?.turnReceipt?.verificationReceipts).toEqual([]);
  });
});
