// Chat chips and the AI file policy.
import { isCoveredBy, saveStoredPolicy, togglePolicyPath, treeWithoutHidden } from '../aiFilePolicy';
import { pushAiFilePolicy } from '../fileOps';
import { toWorkspacePath } from '../paths';
import type { AiFilePolicy, FileTreeNode } from '../types';
import type { WorkspaceActionContext } from './context';

/** The chips by chat with one chat's list replaced (an empty list drops the chat). */
function withChips(all: Record<string, string[]>, chatId: string, chips: string[]): Record<string, string[]> {
  const next = { ...all };
  if (chips.length) next[chatId] = chips;
  else delete next[chatId];
  return next;
}

export function createPolicyActions(ctx: WorkspaceActionContext) {
  function applyPolicy(policy: AiFilePolicy, extra: { chatChips?: Record<string, string[]> } = {}) {
    saveStoredPolicy(policy);
    pushAiFilePolicy(policy, ctx.getState().desktopWorkspace?.rootPath);
    ctx.setState({ aiFilePolicy: policy, ...extra });
  }

  return {
    /** Attaches a path to one chat's next message; no chat, no chip. */
    addChatChip(chatId: string, path: string) {
      const chip = toWorkspacePath(path);
      if (!chatId) return;
      ctx.setState((s) => {
        const chips = s.chatChips[chatId] ?? [];
        return chips.includes(chip) ? null : { chatChips: { ...s.chatChips, [chatId]: [...chips, chip] } };
      });
    },
    removeChatChip(chatId: string, path: string) {
      const chip = toWorkspacePath(path);
      ctx.setState((s) => {
        const chips = s.chatChips[chatId] ?? [];
        return chips.includes(chip) ? { chatChips: withChips(s.chatChips, chatId, chips.filter((entry) => entry !== chip)) } : null;
      });
    },
    clearChatChips(chatId: string) {
      ctx.setState((s) => (s.chatChips[chatId]?.length ? { chatChips: withChips(s.chatChips, chatId, []) } : null));
    },
    toggleAiHiddenPath(path: string) {
      const current = ctx.getState().aiFilePolicy;
      const hiddenPaths = togglePolicyPath(current.hiddenPaths, path);
      if (hiddenPaths.join('\n') === current.hiddenPaths.join('\n')) return;
      const policy = { ...current, hiddenPaths };
      const chips = ctx.getState().chatChips;
      let visible = chips;
      for (const [chatId, paths] of Object.entries(chips)) {
        const kept = paths.filter((chip) => !isCoveredBy(chip, hiddenPaths));
        if (kept.length !== paths.length) visible = withChips(visible, chatId, kept);
      }
      applyPolicy(policy, visible === chips ? {} : { chatChips: visible });
    },
    toggleAiEditBlockedPath(path: string) {
      const current = ctx.getState().aiFilePolicy;
      const editBlockedPaths = togglePolicyPath(current.editBlockedPaths, path);
      if (editBlockedPaths.join('\n') === current.editBlockedPaths.join('\n')) return;
      applyPolicy({ ...current, editBlockedPaths });
    },
    aiVisibleTree(): FileTreeNode[] {
      const state = ctx.getState();
      return treeWithoutHidden(state.fileTree, state.aiFilePolicy.hiddenPaths);
    },
  };
}
