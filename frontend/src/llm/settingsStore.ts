// The window's LLM settings store: loads both stored parts, applies every change (normalising,
// storing, pushing the provider seat and the house-tool seating to the core, telling the page), and
// follows the writes of other windows. The React provider (LlmProvider.tsx) wraps one of these.
import type { Store } from '../core/store';
import { chatModelPreferences, type ChatModelPreferenceStore } from './chatModelPreference';
import { providerSetters, type ProviderSetters } from './providerSetters';
import { adoptWorkspaceSettings, applyRemoteCredentials } from './settingsAdoption';
import { createSettingsCore, type LlmSettingsState } from './settingsCore';
import { loadHeldKeys, loadStoredSettings, receiveGlobalPart } from './settingsLoading';
import { preferenceSetters, type PreferenceSetters } from './settingsPreferences';
import { readTabId, TAB_KEY_PREFIX } from './settingsRecord';
import { setYoloAll, yoloSwitch } from './yoloSwitch';
import type { LlmSettings } from './types';

export { SETTINGS_UPDATED_EVENT, type LlmSettingsState } from './settingsCore';

export interface LlmSettingsController extends PreferenceSetters, ProviderSetters {
  store: Store<LlmSettingsState>;
  get(): LlmSettings;
  load(): void;
  /** Reads the held keys from the core and joins them into the record. */
  loadKeys(): Promise<void>;
  setToolResultLane(value: unknown): void;
  setQualityGateEnabled(value: unknown): void;
  setTriageMode(value: unknown): void;
  toggleReasoning(): void;
  applyRemoteSessionCredentials(record: Record<string, unknown>): LlmSettings;
  toggleYoloMode(): void;
  activateYoloMode(): void;
  /** Adopts the settings a workspace carries. */
  adoptWorkspaceSettings(settings: unknown): void;
  /** A storage event's new value of the global part. */
  receiveGlobal(value: string | null): void;
  /** Sends the session credentials and the provider seat again. */
  resendSeat(): void;
}

export function createLlmSettingsController(options: { preferences?: ChatModelPreferenceStore; now?: () => number } = {}): LlmSettingsController {
  const preferences = options.preferences ?? chatModelPreferences;
  const now = options.now ?? Date.now;
  const tabId = readTabId();
  const core = createSettingsCore(now, TAB_KEY_PREFIX + tabId);
  const { store, current } = core;

  const controller: LlmSettingsController = {
    store,
    get: current,
    load: () => loadStoredSettings(core, preferences),
    loadKeys: () => loadHeldKeys(core),
    ...providerSetters(core, preferences, () => controller),
    ...preferenceSetters(core.updateGlobal, core.updateTab, current, () => controller),
    setToolResultLane() {},
    setQualityGateEnabled() {},
    setTriageMode() {},
    toggleReasoning() {},
    applyRemoteSessionCredentials: (given) => applyRemoteCredentials(core, given),
    toggleYoloMode() {
      const next = !store.get().isYoloMode;
      setYoloAll(next);
      store.publish({ ...store.get(), isYoloMode: next });
    },
    activateYoloMode() {
      setYoloAll(true);
      store.publish({ ...store.get(), isYoloMode: true });
    },
    adoptWorkspaceSettings: (raw) => adoptWorkspaceSettings(core, raw),
    receiveGlobal: (value) => receiveGlobalPart(core, value),
    resendSeat() {
      core.pushCredentials(current());
      core.pushSeat(current());
    },
  };
  return controller;
}

/** Whether a YOLO flag of the switch and the store agree; the store's flag shows one mode for the window. */
export const yoloFor = (chatId: string) => yoloSwitch.isChatYolo(chatId);
