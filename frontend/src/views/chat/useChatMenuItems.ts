// A chat lane's menu as the desk and the columns show it: the appearance items, then "+ New Chat"
// and whatever the lane adds after it.
import { useChatFont, useChatScale } from '../../theme/ChatAppearance';
import { useWorkspaceSelector } from '../../workspace/store';
import { appearanceItems, type ChatMenuEntry } from './chatMenu';

export function useChatMenuItems(newChat: () => void, after: ChatMenuEntry[] = []): ChatMenuEntry[] {
  const font = useChatFont();
  const scale = useChatScale();
  const platform = useWorkspaceSelector((s) => s.platform ?? navigator.platform ?? '');
  return [...appearanceItems(font, scale, platform), { type: 'separator' }, { label: '+ New Chat', action: newChat }, ...after];
}
