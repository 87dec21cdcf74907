// Chat chips and the AI file policy.
import { isCoveredBy, saveStoredPolicy, togglePolicyPath, treeWithoutHidden } from '../aiFilePolicy';
import { pushAiFilePolicy } from '../fileOps';
import { toWorkspacePath } from '../paths';
import type { AiFilePolicy, FileTreeNode } from '../types';
import type { WorkspaceActionContext } from './context';

export function createPolicyActions(ctx: WorkspaceActionContext) {
  function applyPolicy(policy: AiFilePolicy, extra: { chatChips?: string[] } = {}) {
    saveStoredPolicy(policy);
    pushAiFilePolicy(policy, ctx.getState().desktopWorkspace?.rootPath);
    ctx.setState({ aiFilePolicy: policy, ...extra });
  }

  return {
    addChatChip(path: string) {
      const chip = toWorkspacePath(path);
      ctx.setState((s) => (s.chatChips.includes(chip) ? null : { chatChips: [...s.chatChips, chip] }));
    },
    removeChatChip(path: string) {
      const chip = toWorkspacePath(path);
      ctx.setState((s) => (s.chatChips.includes(chip) ? { chatChips: s.chatChips.filter((entry) => entry !== chip) } : null));
    },
    clearChatChips() {
      ctx.setState((s) => (s.chatChips.length === 0 ? null : { chatChips: [] }));
    },
    toggleAiHiddenPath(path: string) {
      const current = ctx.getState().aiFilePolicy;
      const hiddenPaths = togglePolicyPath(current.hiddenPaths, path);
      if (hiddenPaths.join('\n') === current.hiddenPaths.join('\n')) return;
      const policy = { ...current, hiddenPaths };
      const chips = ctx.getState().chatChips;
      const visible = chips.filter((chip) => !isCoveredBy(chip, hiddenPaths));
      applyPolicy(policy, visible.length === chips.length ? {} : { chatChips: visible });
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
