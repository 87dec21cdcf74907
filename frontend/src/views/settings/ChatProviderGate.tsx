// The chat area's settings mount: the start view while no model provider is connected; otherwise
// the chat (the composer's meta row holds the model picker and the settings menu).
import type { ReactNode } from 'react';

import { hasHouseAccess } from '../../llm/account';
import { useLlmSettings } from '../../llm/LlmProvider';
import { hasModelProvider } from '../../llm/providerRecord';
import { ProviderStartView } from './ProviderStartView';

export function ChatProviderGate({ chatId, children }: { chatId: string; children: ReactNode }) {
  const { llmSettings } = useLlmSettings();
  const remoteControlPage = window.location.pathname.startsWith('/remote');
  if (!hasModelProvider(llmSettings) && !hasHouseAccess() && !remoteControlPage) return <ProviderStartView />;
  void chatId;
  return <>{children}</>;
}
