// The workspace provider with its sync mounted in a test root, and the
// workspace actions the page's components would use.
import { act } from 'react';

import type { WorkspaceActions } from '../../src/workspace/actions';
import { DesktopWorkspaceSync } from '../../src/workspace/sync/DesktopWorkspaceSync';
import { useWorkspaceActions, WorkspaceProvider } from '../../src/workspace/WorkspaceProvider';
import type { TestRoot } from './testRoot';

export async function mountWorkspaceSync(page: TestRoot): Promise<WorkspaceActions> {
  let actions: WorkspaceActions | null = null;
  function Actions() {
    actions = useWorkspaceActions();
    return null;
  }
  await act(async () => {
    page.root.render(
      <WorkspaceProvider>
        <Actions />
        <DesktopWorkspaceSync />
      </WorkspaceProvider>,
    );
  });
  return actions!;
}
