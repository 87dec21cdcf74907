// The LLM settings store of the page, mounted once near the root: `LlmProvider` and `useLlmSettings`.
import { createContext, useContext, useEffect, useMemo, useSyncExternalStore, type ReactNode } from 'react';

import { subscribeCore } from '../core/useCoreEvent';
import { setChimeSettingsSource } from '../theme/chime';
import { listenForOtherWindows, chatModelPreferences } from './chatModelPreference';
import { installChatModelPersistence } from './chatModelPersistence';
import { GLOBAL_KEY } from './settingsRecord';
import { createLlmSettingsController, type LlmSettingsController, type LlmSettingsState } from './settingsStore';

export type LlmSettingsValue = LlmSettingsState & Omit<LlmSettingsController, 'store' | 'get' | 'load' | 'receiveGlobal' | 'resendSeat' | 'loadKeys' | 'adoptWorkspaceSettings'> & {
  loadLlmSettings(): void;
};

const LlmContext = createContext<{ controller: LlmSettingsController } | null>(null);

let pageController: LlmSettingsController | null = null;
/** The page's one settings controller (made on first use). */
export function llmSettingsController(): LlmSettingsController {
  if (!pageController) pageController = createLlmSettingsController();
  return pageController;
}

export function LlmProvider({ children, controller = llmSettingsController() }: { children: ReactNode; controller?: LlmSettingsController }) {
  useMemo(() => {
    chatModelPreferences.readStored();
    controller.load();
    // The completed-turn sound plays with the window's current settings.
    setChimeSettingsSource(() => controller.get());
  }, [controller]);

  useEffect(() => {
    listenForOtherWindows();
    const stopPersisting = installChatModelPersistence();
    void controller.loadKeys();
    const onStorage = (event: StorageEvent) => {
      if (event.key === GLOBAL_KEY && event.newValue !== event.oldValue) controller.receiveGlobal(event.newValue);
    };
    const onWorkspace = (event: Event) => {
      const detail = (event as CustomEvent).detail;
      if (detail && typeof detail === 'object' && 'settings' in detail && detail.settings) controller.adoptWorkspaceSettings(detail.settings);
    };
    const onNeeded = () => controller.resendSeat();
    window.addEventListener('storage', onStorage);
    window.addEventListener('vantor:workspace-settings-loaded', onWorkspace);
    window.addEventListener('vantor:gateway-session-credentials-needed', onNeeded);
    const stopGateway = subscribeCore<Record<string, unknown>>('global', 'gateway://action', ({ payload }) => {
      const action = payload && typeof payload === 'object' ? payload.action ?? payload.type : undefined;
      if (action === 'session_credentials_needed') controller.resendSeat();
    });
    return () => {
      window.removeEventListener('storage', onStorage);
      window.removeEventListener('vantor:workspace-settings-loaded', onWorkspace);
      window.removeEventListener('vantor:gateway-session-credentials-needed', onNeeded);
      stopGateway();
      stopPersisting();
    };
  }, [controller]);

  const value = useMemo(() => ({ controller }), [controller]);
  return <LlmContext.Provider value={value}>{children}</LlmContext.Provider>;
}

export function useLlmSettings(): LlmSettingsValue {
  const context = useContext(LlmContext);
  if (!context) throw new Error('useLlmSettings must be used within LlmProvider');
  const { controller } = context;
  const state = useSyncExternalStore(controller.store.subscribe, controller.store.get, controller.store.get);
  return useMemo(() => {
    const { store: _store, get: _get, load, receiveGlobal: _r, resendSeat: _s, loadKeys: _k, adoptWorkspaceSettings: _a, ...operations } = controller;
    return { ...state, ...operations, loadLlmSettings: load };
  }, [controller, state]);
}
