// The page's readers of command answers the core now types for it: each reader takes an answer of the shape
// the core writes (the records beside the core's writers) and gives the page's own view of it, and an answer
// with a key the core never writes is refused, naming the key, before any reader sees it.
import { afterEach, describe, expect, it } from 'vitest';

import { invokeCore } from '../../src/core/bridge';
import { verifyOpenRouterKey } from '../../src/llm/openRouter';
import { chatCall } from '../../src/llm/client/streamChat';
import { startHostChatTurn } from '../../src/turn/hostTurn/hostTurnCommands';
import { startNativeRecording, stopNativeRecording } from '../../src/views/chat/composer/voice/nativeRecording';
import { searchBatch } from '../../src/workspace/tools/searchBatch';
import { installScriptedShell, type ScriptedShell } from '../support/scriptedShell';

let shell: ScriptedShell | null = null;
afterEach(() => {
  shell?.uninstall();
  shell = null;
});

const receipt = { mutationReceipts: [] };
const startedTurn = { ok: true, status: 'started', threadId: 'chat-a', turnId: 'turn-1', assistantText: '', turnReceipt: receipt };
const designerStart = { ...startedTurn, turnReceipt: { ...receipt, designerJobId: 'job-d' } };
const usage = { promptTokens: 12, completionTokens: 4, totalTokens: 16, cachedTokens: 0, cost: 0.0001 };
const sideReply = { content: 'A sharper outcome.', reasoning: 'Short is better.', model: 'vendor/small', finishReason: 'stop', usage };
const lent = {
  provider: 'openrouter',
  openRouterApiKey: 'sk-or-v1-lent',
  model: 'vendor/large',
  modelContextLength: 128000,
  maxContextTokens: null,
  customProvider: { endpoint: '', apiKey: '', model: '' },
  customProviders: [],
  sttProvider: null,
  webSearch: false,
  ttsEnabled: true,
  ttsAutoPlay: false,
  ttsProvider: 'openai',
  ttsVoice: null,
};
const stopped = { sessionId: 'native_audio_1', lastSequence: 2, leftoverSequence: null, text: ' one two ', failedChunks: [{ sequence: 2, error: ' 429 ' }] };
const indexed = {
  byteCount: 24,
  contentFingerprint: 'c_1',
  contentSha256: 'ab',
  indexedAt: '2027-01-01T00:00:00Z',
  language: 'typescript',
  lineCount: 1,
  mise: { kind: 'vantor_workspace.file_mise_en_place' },
  parseStatus: 'ok',
  path: '/src/total.ts',
  summary: '',
  units: [],
};

describe('the answers of the commands the page reads', () => {
  it.each<[string, string, Record<string, unknown>, unknown, string | null]>([
    ['a started turn', 'vantor_host_chat_turn_start', { request: { threadId: 'chat-a', text: 'Hi' } }, startedTurn, null],
    ['a designer job started by a message', 'vantor_host_chat_turn_start', { request: { threadId: 'chat-a', text: '@designer x' } }, designerStart, null],
    ['a start with a key neither shape names', 'vantor_host_chat_turn_start', { request: { threadId: 'chat-a', text: 'x' } },
      { ...startedTurn, jobId: 'job-d' }, 'jobId'],
    ['a tool run', 'vantor_run_tool', { name: 'workspace.query', args: {}, run: {} }, { text: 'found', observation: { kind: 'workspace.query', results: [] } }, null],
    ['a tool run beside its observation', 'vantor_run_tool', { name: 'workspace.query', args: {}, run: {} }, { text: 'found', observation: {}, results: [] }, 'results'],
    ['a side call', 'vantor_llm_side_call', { request: { llm: {}, messages: [] } }, sideReply, null],
    ['a side call with snake-case usage', 'vantor_llm_side_call', { request: { llm: {}, messages: [] } }, { ...sideReply, usage: { ...usage, prompt_tokens: 12 } }, 'usage.prompt_tokens'],
    ['OpenRouter\'s key details with its own keys', 'vantor_openrouter_key_check', { key: 'sk-or-v1-a' }, { label: 'sk-or-v1-a...a', limit: null, usage: 0.25 }, null],
    ['the settings a window lent', 'gateway_get_session_credentials', {}, lent, null],
    ['no settings lent', 'gateway_get_session_credentials', {}, null, null],
    ['settings under a key the window never lends', 'gateway_get_session_credentials', {}, { ...lent, apiKey: 'k' }, 'apiKey'],
    ['a recording started', 'vantor_native_audio_start_recording', { apiKey: 'k', model: 'm' }, { sessionId: 'native_audio_1', sampleRate: 48000, channels: 1 }, null],
    ['a recording started with its device named', 'vantor_native_audio_start_recording', { apiKey: 'k', model: 'm' }, { sessionId: 'native_audio_1', sampleRate: 48000, channels: 1, device: 'mic' }, 'device'],
    ['a recording stopped', 'vantor_native_audio_stop_recording', { sessionId: 'native_audio_1' }, stopped, null],
    ['a recording stopped with its failures under another key', 'vantor_native_audio_stop_recording', { sessionId: 'native_audio_1' },
      { ...stopped, failedChunks: undefined, failed_chunks: [] }, 'failed_chunks'],
    ['an indexed file', 'vantor_load_workspace_file_mise', { path: 'src/total.ts' }, indexed, null],
    ['an indexed file under a key the index never writes', 'vantor_load_workspace_file_mise', { path: 'src/total.ts' }, { ...indexed, content_fingerprint: 'c_1' }, 'content_fingerprint'],
  ])('%s', async (_name, cmd, args, answer, stray) => {
    shell = installScriptedShell({ [cmd]: () => answer });
    const call = (invokeCore as (cmd: string, args: Record<string, unknown>) => Promise<unknown>)(cmd, args);
    if (stray === null) await expect(call).resolves.toEqual(answer);
    else await expect(call).rejects.toThrow(`The core's answer to ${cmd} has a key its record does not name: ${stray}`);
  });

  it('a recording is started and stopped through its readers, its failed chunks named', async () => {
    shell = installScriptedShell({
      vantor_native_audio_start_recording: () => ({ sessionId: ' native_audio_1 ', sampleRate: 48000, channels: 1 }),
      vantor_native_audio_stop_recording: () => stopped,
    });
    expect(await startNativeRecording({ apiKey: 'k', model: 'm' })).toBe('native_audio_1');
    expect(await stopNativeRecording('native_audio_1')).toEqual({ text: 'one two', failedChunks: [{ sequence: 2, error: '429' }] });
    shell.handle('vantor_native_audio_stop_recording', () => ({ ...stopped, failedChunks: undefined }));
    expect(await stopNativeRecording('native_audio_1')).toEqual({ text: 'one two', failedChunks: [] });
  });

  it('a turn start answers the started turn or the designer job through its reader', async () => {
    shell = installScriptedShell({ vantor_host_chat_turn_start: () => designerStart });
    const started = await startHostChatTurn({ threadId: 'chat-a', text: '@designer x' });
    expect('designerJobId' in started.turnReceipt ? started.turnReceipt.designerJobId : '').toBe('job-d');
  });

  it('a tool run gives its text and a copy of its observation', async () => {
    const observation = { kind: 'workspace.query', results: [{ path: '/src/total.ts' }] };
    shell = installScriptedShell({ vantor_run_tool: () => ({ text: 'found', observation }) });
    const result = await searchBatch([{ query: 'total', path: 'src' }], { threadId: 'chat-a' });
    expect(result.text).toContain('found');
    expect(shell.calls.map((entry) => entry.cmd)).toEqual(['vantor_run_tool']);
  });

  it('a side call gives the reply and its usage as the core counts it', async () => {
    shell = installScriptedShell({ vantor_llm_side_call: () => sideReply });
    const result = await chatCall(
      { provider: 'openai_compatible', endpoint: 'http://127.0.0.1:9/v1', apiKey: '', model: 'qwen', webSearch: false },
      { messages: [{ role: 'user', content: 'Sharpen it.' }] },
    );
    expect(result).toMatchObject({ content: 'A sharper outcome.', reasoning: 'Short is better.', model: 'vendor/small', finishReason: 'stop', usage });
  });

  it('a key check gives OpenRouter\'s details', async () => {
    shell = installScriptedShell({ vantor_openrouter_key_check: () => ({ label: 'sk-or-v1-a...a', limit: null }) });
    expect((await verifyOpenRouterKey('sk-or-v1-abc')).label).toBe('sk-or-v1-a...a');
  });
});
