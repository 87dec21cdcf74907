// The chip that switches a chat between asking for approvals (SAFE) and
// approving on its own (YOLO); side chats show its first letter.
import { setChatYolo, useChatYolo } from '../../../turn/turnSettings';

export function YoloChip({ chatId, short }: { chatId: string; short: boolean }) {
  const yolo = useChatYolo(chatId);
  const title = yolo ? 'YOLO mode active (Auto-Approve)' : 'Safe mode active (Require Approval)';
  const label = yolo ? 'YOLO' : 'SAFE';
  return (
    <button type="button" className={`composer-yolo${yolo ? ' composer-yolo-on' : ''}`} data-testid="yolo-chip" title={title} onClick={() => setChatYolo(chatId, !yolo)}>
      {short ? label[0] : label}
    </button>
  );
}
