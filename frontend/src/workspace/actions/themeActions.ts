// The colour theme: set by id or stepped to the next one of the cycle; the
// resolved id is stored and put in the store, whose change the theme
// application follows.
import { writeLocal } from '../../core/storage';
import { nextThemeId, resolveThemeId, THEME_STORAGE_KEY } from '../../theme/themes';
import type { WorkspaceActionContext } from './context';

export function createThemeActions(ctx: WorkspaceActionContext) {
  const store = (id: string) => {
    writeLocal(THEME_STORAGE_KEY, id);
    ctx.setState({ theme: id });
  };
  return {
    setTheme(theme: string) {
      store(resolveThemeId(theme));
    },
    toggleTheme() {
      store(nextThemeId(ctx.getState().theme));
    },
  };
}
