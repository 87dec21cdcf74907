// Sends the start events when the app shell mounts and again whenever the
// OpenRouter key's presence, the workspace link, its platform or the desktop
// flag change; the throttle keeps the repeats from the service.
import { useEffect } from 'react';

import { isDesktopShell } from '../core/bridge';
import { useLlmSettings } from '../llm/LlmProvider';
import { useWorkspaceSelector } from '../workspace/store';
import { sendStartEvents } from './lifecycleEvents';
import { reportPageView } from './vendorTag';

export function useLifecycleAnalytics(enabled: boolean): void {
  const { llmSettings } = useLlmSettings();
  const hasOpenRouterKey = (llmSettings.openRouterApiKey ?? '').trim() !== '';
  const linkStatus = useWorkspaceSelector((s) => s.linkStatus);
  const platform = useWorkspaceSelector((s) => s.platform);
  const desktop = isDesktopShell();
  useEffect(() => {
    if (!enabled) return;
    reportPageView();
    void sendStartEvents();
  }, [enabled, hasOpenRouterKey, linkStatus, platform, desktop]);
}
