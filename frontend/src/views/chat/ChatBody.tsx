// The chat area of the app shell: the chat lanes and the composer go here.
import { ChatProviderGate } from '../../settings/ChatProviderGate';

export function ChatBody() {
  return (
    <div className="chat-body" data-region="chat-body">
      {/* Mount point of the model settings: the start view while no provider is connected. */}
      <ChatProviderGate>
        <p className="chat-body-empty">Chats will appear here.</p>
      </ChatProviderGate>
    </div>
  );
}
