// The first items of every chat menu (desk, side chats, columns): the
// alternate font, then the three zoom steps with their shortcuts.
import type { ChatFontValue, ChatScaleValue } from '../../theme/ChatAppearance';
import { modifierLabel } from '../../theme/chatText';

export interface ChatMenuItem {
  type?: 'item';
  label: string;
  shortcut?: string;
  disabled?: boolean;
  danger?: boolean;
  action: () => void;
}

export interface ChatMenuSeparator {
  type: 'separator';
}

export type ChatMenuEntry = ChatMenuItem | ChatMenuSeparator;

export function appearanceItems(font: ChatFontValue | null, scale: ChatScaleValue | null, platform: string): ChatMenuEntry[] {
  const mod = modifierLabel(platform);
  return [
    { label: font?.alternateFont.menuLabel ?? 'Font', action: () => font?.toggleFont() },
    { type: 'separator' },
    { label: 'Zoom In', shortcut: `${mod}+`, disabled: !scale || scale.scale === 'spacious', action: () => scale?.zoomIn() },
    { label: 'Zoom Out', shortcut: `${mod}−`, disabled: !scale || scale.scale === 'compact', action: () => scale?.zoomOut() },
    { label: 'Actual Size', shortcut: `${mod}0`, disabled: !scale || scale.scale === 'comfortable', action: () => scale?.reset() },
  ];
}
