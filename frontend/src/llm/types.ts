// The records of the LLM settings: catalogue rows, custom endpoint entries, the settings record, and
// the records sent to the core with every chat turn.

import type { McpServerPref } from '../mcp/serverList';

export interface ProviderRouting {
  only?: string[];
  ignore?: string[];
  sort?: 'throughput' | 'latency';
  allow_fallbacks?: boolean;
  require_parameters?: boolean;
}

export interface PerformanceMode {
  label: string;
  promptPrice: string;
  completionPrice: string;
  providers: ProviderRouting;
}

/** One OpenRouter model of the catalogue. Prices are US dollars per token, as text. */
export interface CatalogModel {
  value: string;
  label: string;
  contextLength: number;
  supportsTools: boolean;
  supportsVision: boolean;
  promptPrice: string;
  completionPrice: string;
  providers?: ProviderRouting;
  performance?: { fast?: PerformanceMode };
}

/** A user's OpenAI-compatible endpoint. Its key is `id`, else `endpoint`. */
export interface CustomProviderEntry {
  id: string;
  label: string;
  endpoint: string;
  modelsEndpoint: string;
  apiKey: string;
  model: string;
}

export type ProviderKind = 'openrouter' | 'openai_compatible';

export interface HouseTools {
  whiteboard: boolean;
  snippets: boolean;
  browser: boolean;
}

/** The window's LLM settings, every field present after normalisation. */
export interface LlmSettings {
  provider: ProviderKind;
  model: string;
  openRouterApiKey: string;
  customProviders: CustomProviderEntry[];
  customProvider: CustomProviderEntry;
  modelContextLength: number | null;
  maxContextTokens: number | null;
  contextBudgetMode?: 'custom' | 'auto';
  sttProvider: string;
  ttsEnabled: boolean;
  ttsAutoPlay: boolean;
  ttsProvider: string;
  ttsVoice: string;
  doneChimeEnabled: boolean;
  doneChimeId: string;
  doneChimeVolume: number;
  doneChimeCustomDataUrl: string;
  favoriteModels: string[];
  modelPerformanceMode: Record<string, string>;
  houseTools: HouseTools;
  webSearch: boolean;
  toolResultLane: string;
  qualityGateEnabled: boolean;
  triageMode: string;
  updatedAt: number;
  /** Set when a chat's model choice was applied (chat model preference). */
  creditSource?: string;
  [extra: string]: unknown;
}

/** The provider record (`llm`) sent to the core with a chat turn and as the provider seat. */
export interface ProviderRecord {
  provider: ProviderKind;
  model: string;
  apiKey: string;
  endpoint?: string;
  byokKey?: string;
  openRouterProvider?: ProviderRouting;
}

/** The tool preferences record (`wakeToolPrefs`). */
export interface ToolPreferences {
  houseWhiteboard: boolean;
  houseSnippets: boolean;
  houseBrowser: boolean;
  hasOpenRouterKey: boolean;
  qualityGateEnabled: boolean;
  mcpServers: McpServerPref[];
  reriredaAuth: { idToken?: string; desktopApiBase: string };
}

/** A model of an endpoint's list, or a catalogue model matched on it. */
export interface EndpointModel {
  value: string;
  label: string;
  contextLength: number | null;
  promptPrice: string | null;
  completionPrice: string | null;
  catalogValue?: string;
  supportsTools?: boolean;
  supportsVision?: boolean;
}
