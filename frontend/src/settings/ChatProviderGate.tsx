// The chat area's settings mount: the start view while no model provider is connected; otherwise
// the chat, with the model picker and the settings menu in a strip below it until the composer's
// meta row takes them over.
import type { ReactNode } from 'react';

import { hasHouseAccess } from '../llm/account';
import { useLlmSettings } from '../llm/LlmProvider';
import { hasModelProvider } from '../llm/providerRecord';
import { ModelPicker } from './ModelPicker';
import { ProviderStartView } from './ProviderStartView';
import { SettingsMenu } from './SettingsMenu';

export function ChatProviderGate({ chatId, children }: { chatId: string; children: ReactNode }) {
  const { llmSettings } = useLlmSettings();
  const remoteControlPage = window.location.pathname.startsWith('/remote');
  if (!hasModelProvider(llmSettings) && !hasHouseAccess() && !remoteControlPage) return <ProviderStartView />;
  return (
    <>
      {children}
      <div className="chat-meta-strip" data-testid="chat-meta-strip">
        <ModelPicker chatId={chatId} />
        <SettingsMenu />
      </div>
    </>
  );
}
