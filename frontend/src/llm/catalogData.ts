// The OpenRouter models the program offers, in the order of the picker's "All" list, and the ids
// that stand for them. Read-only; changed only with a release.
import type { CatalogModel, ProviderRouting } from './types';

type Row = [value: string, label: string, contextLength: number, vision: boolean, prompt: string, completion: string, only?: string[]];

const ANTHROPIC = ['anthropic', 'amazon-bedrock', 'azure', 'google-vertex'];
const OPENAI = ['openai', 'azure'];

const ROWS: Row[] = [
  ['anthropic/claude-haiku-4.5', 'Claude Haiku 4.5', 200000, true, '0.000001', '0.000005', ANTHROPIC],
  ['anthropic/claude-sonnet-5.5', 'Claude Sonnet 5.5', 1000000, true, '0.000002', '0.00001', ANTHROPIC],
  ['anthropic/claude-sonnet-4.6', 'Claude Sonnet 4.6', 1000000, true, '0.000003', '0.000015', ANTHROPIC],
  ['anthropic/claude-fable-5', 'Claude Fable 5', 1000000, true, '0.00001', '0.00005', ANTHROPIC],
  ['anthropic/claude-fable-5.1', 'Claude Fable 5.1', 1000000, true, '0.00001', '0.00005', ANTHROPIC],
  ['anthropic/claude-opus-5.5', 'Claude Opus 5.5', 1000000, true, '0.000004', '0.00002', ANTHROPIC],
  ['anthropic/claude-opus-4.8', 'Claude Opus 4.8', 1000000, true, '0.000005', '0.000025', ANTHROPIC],
  ['anthropic/claude-opus-4.7', 'Claude Opus 4.7', 1000000, true, '0.000005', '0.000025', ANTHROPIC],
  ['deepseek/deepseek-v4-flash-0731', 'DeepSeek V4 Flash 0731', 1048576, false, '0.000000091', '0.000000182', ['gmicloud', 'deepseek']],
  ['deepseek/deepseek-v4.1-flash', 'DeepSeek V4.1 Flash', 1048576, true, '0.00000015', '0.0000006', ['deepseek', 'novita', 'modal', 'siliconflow', 'fireworks', 'parasail', 'gmicloud']],
  ['deepseek/deepseek-v4-flash-vision-exp', 'DeepSeek V4 Flash Vision Exp', 1048576, true, '0.00000022', '0.00000066', ['deepseek']],
  ['deepseek/deepseek-v4-pro-0813', 'DeepSeek V4 Pro 0813', 1048576, false, '0.000000435', '0.00000087', ['deepseek', 'gmicloud']],
  ['google/gemma-4-31b-it:free', 'Google: Gemma 4 31B (free)', 262144, true, '0', '0'],
  ['google/gemma-4-31b-it', 'Google: Gemma 4 31B', 262144, true, '0.00000014', '0.0000004', ['open-inference', 'wandb', 'venice', 'chutes', 'deepinfra', 'siliconflow', 'friendli', 'morph', 'novita']],
  ['google/gemini-3.8-flash', 'Gemini 3.8 Flash', 1048576, true, '0.00000075', '0.00000375', ['google-ai-studio', 'google-vertex']],
  ['google/gemini-3.1-pro-preview', 'Gemini 3.1 Pro Preview', 1048576, true, '0.000002', '0.000012', ['google-ai-studio', 'google-vertex']],
  ['meta/muse-spark-1.3', 'Meta: Muse Spark 1.3', 1048576, true, '0.00000125', '0.00000425'],
  ['meta/muse-spark-1.3-contributor', 'Meta: Muse Spark 1.3 Contributor', 1048576, true, '0.0000001', '0.0000002'],
  ['meta-llama/llama-3.3-70b-instruct', 'Llama 3.3 70B Instruct', 131072, false, '0.00000013', '0.0000004', ['akashml', 'nebius', 'novita', 'parasail', 'cloudflare', 'sambanova-turbo', 'groq', 'wandb', 'together']],
  ['mistralai/codestral-2508', 'Codestral 2508', 256000, false, '0.0000003', '0.0000009'],
  ['mistralai/mistral-large-2512', 'Mistral Large 3 2512', 262144, true, '0.0000005', '0.0000015'],
  ['mistralai/ministral-14b-2512', 'Ministral 3 14B 2512', 262144, true, '0.0000002', '0.0000002'],
  ['mistralai/mistral-medium-3-5', 'Mistral: Mistral Medium 3.5', 262144, true, '0.0000015', '0.0000075'],
  ['minimax/minimax-m3', 'MiniMax M3', 1048576, true, '0.0000003', '0.0000012', ['gmicloud', 'minimax', 'atlas-cloud', 'deepinfra', 'novita', 'parasail', 'together', 'venice']],
  ['minimax/minimax-m2.7', 'MiniMax: MiniMax M2.7', 204800, false, '0.00000025', '0.000001', ['mara', 'deepinfra', 'novita', 'minimax', 'atlas-cloud', 'fireworks', 'gmicloud', 'together', 'sambanova', 'groq']],
  ['meituan/longcat-2.0', 'LongCat 2.0', 1048756, false, '0.0000003', '0.0000012', ['atlas-cloud']],
  ['moonshotai/kimi-k3', 'Kimi K3', 1048576, true, '0.000003', '0.000015'],
  ['moonshotai/kimi-k2.7-code', 'Kimi K2.7 Code', 262144, true, '0.0000007', '0.0000035', ['inceptron', 'deepinfra', 'venice', 'parasail', 'ambient', 'siliconflow', 'novita', 'moonshotai', 'wandb']],
  ['moonshotai/kimi-k2.6', 'Kimi K2.6', 262144, true, '0.000000646', '0.00000272', ['decart', 'inceptron', 'chutes', 'baidu', 'modelrun', 'deepinfra', 'parasail', 'venice', 'digitalocean', 'moonshotai']],
  ['nvidia/nemotron-3.5-lightning:free', 'NVIDIA: Nemotron 3.5 Lightning (free)', 1000000, false, '0', '0'],
  ['nvidia/nemotron-3.5-lightning', 'NVIDIA: Nemotron 3.5 Lightning', 1000000, false, '0.00000008', '0.0000002', ['deepinfra']],
  ['nvidia/nemotron-3-nano-omni-30b-a3b-reasoning:free', 'NVIDIA: Nemotron 3 Nano Omni (free)', 256000, true, '0', '0'],
  ['openai/gpt-oss-120b', 'OpenAI: gpt-oss-120b', 131072, false, '0.000000037', '0.00000017', ['deepinfra', 'novita', 'siliconflow', 'baseten', 'groq', 'cerebras', 'sambanova', 'together', 'nebius']],
  ['openai/gpt-6-astra', 'GPT-6 Astra', 1050000, true, '0.00001', '0.00005', OPENAI],
  ['openai/gpt-6.1-sol', 'GPT-6.1 Sol', 1050000, true, '0.000002', '0.00001', OPENAI],
  ['openai/gpt-6-sol', 'GPT-6 Sol', 1050000, true, '0.000002', '0.00001', OPENAI],
  ['openai/gpt-6-luna', 'GPT-6 Luna', 1050000, true, '0.0000001', '0.0000005', OPENAI],
  ['openai/gpt-5.6-luna', 'GPT-5.6 Luna', 1050000, true, '0.0000005', '0.000003', OPENAI],
  ['openai/gpt-5.6-terra', 'GPT-5.6 Terra', 1050000, true, '0.00000125', '0.0000075', OPENAI],
  ['openai/gpt-5.6-sol', 'GPT-5.6 Sol', 1050000, true, '0.000005', '0.00003', OPENAI],
  ['openai/gpt-5.5', 'GPT-5.5', 1050000, true, '0.000005', '0.00003', OPENAI],
  ['openai/gpt-5.4-pro', 'GPT-5.4 Pro', 1050000, true, '0.00003', '0.00018', OPENAI],
  ['openai/gpt-5.4', 'GPT-5.4', 1050000, true, '0.0000025', '0.000015', OPENAI],
  ['openai/gpt-5.4-mini', 'GPT-5.4 Mini', 400000, true, '0.00000075', '0.0000045', OPENAI],
  ['openai/gpt-5.4-nano', 'GPT-5.4 Nano', 400000, true, '0.0000002', '0.00000125', OPENAI],
  ['poolside/laguna-xs-2.1', 'Poolside: Laguna XS 2.1', 262144, false, '0.00000006', '0.00000012'],
  ['poolside/laguna-s-2.1', 'Poolside: Laguna S 2.1', 1048576, false, '0.00000009', '0.00000018'],
  ['qwen/qwen3.5-9b', 'Qwen: Qwen3.5-9B', 262144, true, '0.0000001', '0.00000015', ['deepinfra', 'siliconflow', 'venice', 'parasail', 'together']],
  ['qwen/qwen3.6-plus', 'Qwen3.6 Plus', 1000000, true, '0.000000325', '0.00000195'],
  ['qwen/qwen3.6-35b-a3b', 'Qwen: Qwen3.6 35B A3B', 262144, true, '0.00000014', '0.000001', ['dekallm', 'akashml', 'parasail', 'venice', 'atlas-cloud', 'siliconflow', 'io-net', 'wandb']],
  ['qwen/qwen3.6-max-preview', 'Qwen: Qwen3.6 Max Preview', 262144, false, '0.000001027', '0.000006162'],
  ['qwen/qwen3.6-27b', 'Qwen: Qwen3.6 27B', 262144, true, '0.0000003', '0.000002', ['dekallm', 'morph', 'chutes', 'siliconflow', 'io-net', 'phala', 'deepinfra', 'venice', 'alibaba']],
  ['qwen/qwen3.7-flash', 'Qwen: Qwen3.7 Flash', 1000000, true, '0.00000003', '0.00000013'],
  ['qwen/qwen3.7-max', 'Qwen: Qwen3.7 Max', 1000000, false, '0.000001475', '0.000004425'],
  ['qwen/qwen3.7-plus', 'Qwen3.7 Plus', 1000000, true, '0.00000032', '0.00000128'],
  ['qwen/qwen3.8-flash', 'Qwen: Qwen3.8 Flash', 1000000, true, '0.00000015', '0.00000047'],
  ['qwen/qwen3.8-max-0902', 'Qwen: Qwen3.8 Max', 1000000, true, '0.000002', '0.000006', ['alibaba']],
  ['qwen/qwen3.8-27b', 'Qwen: Qwen3.8 27B', 1000000, true, '0.000000425', '0.00000255', ['chutes', 'akashml', 'alibaba', 'venice', 'reka', 'parasail', 'cloudflare', 'io-net', 'phala']],
  ['tencent/hy3', 'Tencent: Hy3', 262144, false, '0.000000132', '0.000000528', ['tencent', 'baidu', 'deepinfra', 'novita', 'atlas-cloud']],
  ['tencent/hy4-preview', 'Tencent: Hy4 preview', 1048576, false, '0.000000834', '0.000002501', ['tencent']],
  ['thinkingmachines/inkling-small', 'Thinking Machines: Inkling Small', 524288, true, '0.00000045', '0.0000012', ['deepinfra', 'together']],
  ['xiaomi/mimo-v2.5', 'Xiaomi: MiMo-V2.5', 1048576, true, '0.00000014', '0.00000028', ['digitalocean', 'gmicloud', 'xiaomi', 'parasail', 'venice', 'novita', 'deepinfra']],
  ['xiaomi/mimo-v2.5-pro', 'Xiaomi: MiMo-V2.5-Pro', 1048576, false, '0.000000435', '0.00000087', ['gmicloud', 'xiaomi', 'atlas-cloud', 'novita', 'digitalocean', 'deepinfra']],
  ['z-ai/glm-4.5-air', 'GLM 4.5 Air', 131072, false, '0.00000013', '0.00000085', ['novita', 'siliconflow', 'z-ai']],
  ['z-ai/glm-4.7', 'GLM 4.7', 202752, false, '0.0000004', '0.00000175', ['deepinfra', 'streamlake', 'atlas-cloud', 'novita', 'google-vertex']],
  ['z-ai/glm-4.7-flash', 'GLM 4.7 Flash', 202752, false, '0.00000006', '0.0000004', ['deepinfra', 'cloudflare', 'novita', 'venice']],
  ['z-ai/glm-5', 'GLM 5', 202752, false, '0.00000095', '0.00000255', ['gmicloud', 'streamlake', 'baidu', 'siliconflow', 'atlas-cloud', 'z-ai', 'novita']],
  ['z-ai/glm-5.1', 'GLM 5.1', 202752, false, '0.000000966', '0.000003036', ['streamlake', 'baidu', 'siliconflow', 'crusoe', 'z-ai', 'friendli']],
  ['x-ai/grok-4.5', 'Grok 4.5', 500000, true, '0.000002', '0.000006', ['xai']],
  ['x-ai/grok-4.7', 'Grok 4.7', 500000, true, '0.000002', '0.000006', ['xai']],
  ['x-ai/grok-4.6', 'Grok 4.6', 500000, true, '0.000002', '0.000006', ['xai']],
  ['z-ai/glm-5.2', 'GLM 5.2', 1048576, false, '0.0000006426', '0.0000020196', ['streamlake', 'novita', 'gmicloud', 'z-ai', 'baseten', 'fireworks', 'friendli', 'atlas-cloud', 'venice']],
  ['z-ai/glm-5.3', 'GLM 5.3', 1310720, false, '0.00000019', '0.0000044', ['friendli', 'akashml', 'parasail', 'modal', 'fireworks', 'z-ai', 'novita']],
  ['z-ai/glm-5.3-flash', 'GLM 5.3 Flash', 1310720, true, '0.00000015', '0.0000005', ['baseten', 'fireworks', 'reka', 'together', 'nextbit', 'parasail', 'z-ai']],
];

const GLM_52_IGNORE = ['relace', 'wafer', 'inceptron', 'deepinfra', 'inference-net', 'decart', 'decart/fast', 'nebius', 'parasail', 'mistral', 'mistral/zdr'];

/** Routing beyond the `only` list: ignore lists and forbidden fallbacks. */
const ROUTING_EXTRAS: Record<string, Partial<ProviderRouting>> = {
  'x-ai/grok-4.5': { allow_fallbacks: false },
  'x-ai/grok-4.7': { allow_fallbacks: false },
  'x-ai/grok-4.6': { allow_fallbacks: false },
  'z-ai/glm-5.2': { ignore: GLM_52_IGNORE },
  'z-ai/glm-5.3': { ignore: ['relace', 'wafer'] },
};

/** The rows that also offer the "Fast" mode: its prices and routing. */
const FAST_MODES: Record<string, { promptPrice: string; completionPrice: string; ignore?: string[] }> = {
  'deepseek/deepseek-v4-flash-0731': { promptPrice: '0.00000028', completionPrice: '0.00000056' },
  'deepseek/deepseek-v4.1-flash': { promptPrice: '0.0000003', completionPrice: '0.0000012' },
  'minimax/minimax-m2.7': { promptPrice: '0.0000006', completionPrice: '0.0000018' },
  'openai/gpt-oss-120b': { promptPrice: '0.00000015', completionPrice: '0.0000006' },
  'z-ai/glm-5.2': { promptPrice: '0.0000014', completionPrice: '0.0000044', ignore: GLM_52_IGNORE },
};

function rowOf([value, label, contextLength, vision, promptPrice, completionPrice, only]: Row): CatalogModel {
  const model: CatalogModel = { value, label, contextLength, supportsTools: true, supportsVision: vision, promptPrice, completionPrice };
  const extras = ROUTING_EXTRAS[value];
  if (only || extras) model.providers = { ...(only ? { only: [...only] } : {}), ...extras };
  const fast = FAST_MODES[value];
  if (fast) {
    model.performance = {
      fast: {
        label: 'Fast',
        promptPrice: fast.promptPrice,
        completionPrice: fast.completionPrice,
        providers: { sort: 'throughput', ...(fast.ignore ? { ignore: [...fast.ignore] } : {}) },
      },
    };
  }
  return model;
}

export const MODEL_CATALOG: readonly CatalogModel[] = Object.freeze(ROWS.map(rowOf));

export const DEFAULT_MODEL = 'z-ai/glm-5.2';

/** Retired or alternative ids and the catalogue id each stands for. */
export const MODEL_ALIASES: Readonly<Record<string, string>> = Object.freeze({
  'deepseek/deepseek-v4-pro': 'deepseek/deepseek-v4-pro-0813',
  'google/gemini-3.5-flash-lite': 'google/gemini-3.8-flash',
  'gemini-3.5-flash-lite': 'google/gemini-3.8-flash',
  'google/gemini-3.6-flash': 'google/gemini-3.8-flash',
  'gemini-3.6-flash': 'google/gemini-3.8-flash',
  'google/gemini-3.7-flash': 'google/gemini-3.8-flash',
  'gemini-3.7-flash': 'google/gemini-3.8-flash',
  'qwen/qwen3-coder-flash': 'qwen/qwen3.7-flash',
  'qwen/qwen3-coder-next': 'qwen/qwen3.7-flash',
  'qwen/qwen3.8-max': 'qwen/qwen3.8-max-0902',
  'minimax/minimax-m2.5': 'minimax/minimax-m2.7',
  'moonshotai/kimi-k2-thinking': 'moonshotai/kimi-k2.6',
  'moonshotai/kimi-k2.5': 'moonshotai/kimi-k2.6',
  'meta/muse-spark-1.2': 'meta/muse-spark-1.3',
  'meta/muse-spark-1.2-contributor': 'meta/muse-spark-1.3-contributor',
  'stealth/ox-alpha': 'z-ai/glm-5.3-flash',
  'anthropic/claude-sonnet-5': 'anthropic/claude-sonnet-5.5',
  'anthropic/claude-opus-5': 'anthropic/claude-opus-5.5',
});

/** The "Preferred" tab of the model picker, in its order. */
export const PREFERRED_MODELS: readonly string[] = Object.freeze([
  'z-ai/glm-5.3',
  'z-ai/glm-5.3-flash',
  'z-ai/glm-5.2',
  'x-ai/grok-4.7',
  'deepseek/deepseek-v4-pro-0813',
  'deepseek/deepseek-v4.1-flash',
  'deepseek/deepseek-v4-flash-0731',
  'google/gemini-3.1-pro-preview',
  'google/gemini-3.8-flash',
  'anthropic/claude-haiku-4.5',
  'poolside/laguna-s-2.1',
  'moonshotai/kimi-k3',
  'moonshotai/kimi-k2.7-code',
  'qwen/qwen3.8-flash',
  'qwen/qwen3.8-max-0902',
]);
