// Consumes one streamed chat completion with the official openai client and
// gathers it the way a chat front end would: content, reasoning and tool
// calls by index. Prints one JSON line with what it gathered and the CPU time
// of the consumption alone (process start-up and module loading excluded).
//
//   node consume_stream.mjs <base url> <model> [runs]

import OpenAI from 'openai';

const [baseURL, model, runsText] = process.argv.slice(2);
if (!baseURL || !model) {
  console.error('usage: node consume_stream.mjs <base url> <model> [runs]');
  process.exit(2);
}
const runs = Math.max(1, Number.parseInt(runsText ?? '1', 10) || 1);

const client = new OpenAI({ baseURL, apiKey: 'sk-local-bench', maxRetries: 0, timeout: 600_000 });

async function consumeOnce() {
  const stream = await client.chat.completions.create({
    model,
    stream: true,
    messages: [{ role: 'user', content: 'benchmark' }],
  });
  let content = '';
  let reasoning = '';
  let chunks = 0;
  let toolDeltas = 0;
  let finishReason = '';
  let usage = null;
  const toolCalls = [];
  for await (const chunk of stream) {
    chunks += 1;
    if (chunk.usage) usage = chunk.usage;
    const choice = chunk.choices?.[0];
    if (!choice) continue;
    if (choice.finish_reason) finishReason = choice.finish_reason;
    const delta = choice.delta ?? {};
    if (typeof delta.content === 'string') content += delta.content;
    if (typeof delta.reasoning === 'string') reasoning += delta.reasoning;
    for (const call of delta.tool_calls ?? []) {
      toolDeltas += 1;
      const slot = (toolCalls[call.index ?? 0] ??= { id: '', name: '', arguments: '' });
      if (call.id) slot.id = call.id;
      if (call.function?.name && !slot.name) slot.name = call.function.name;
      if (call.function?.arguments) slot.arguments += call.function.arguments;
    }
  }
  return {
    chunks,
    contentChars: [...content].length,
    reasoningChars: [...reasoning].length,
    toolCalls: toolCalls.filter(Boolean).length,
    toolDeltas,
    finishReason,
    promptTokens: usage?.prompt_tokens ?? 0,
  };
}

const cpuRuns = [];
let summary = null;
for (let run = 0; run < runs; run += 1) {
  const before = process.cpuUsage();
  summary = await consumeOnce();
  const spent = process.cpuUsage(before);
  cpuRuns.push((spent.user + spent.system) / 1e6);
}
console.log(JSON.stringify({ ...summary, cpuSeconds: cpuRuns }));
