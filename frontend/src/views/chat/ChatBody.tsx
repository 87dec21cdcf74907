// The chat area of the app shell: the chat lanes and the composer go here.
export function ChatBody() {
  return (
    <div className="chat-body" data-region="chat-body">
      <p className="chat-body-empty">Chats will appear here.</p>
    </div>
  );
}
