// The tab strip above the files pane: "Files" for the tree, then one tab per open file.
import { useWorkspaceActions } from '../../../workspace/WorkspaceProvider';
import { useOpenTabs } from '../../../workspace/store';
import { CloseIcon } from '../icons';

export function TabStrip() {
  const { openTabs, activeTabPath } = useOpenTabs();
  const { setActiveTab, closeFileTab } = useWorkspaceActions();
  return (
    <div className="tab-strip" role="tablist" aria-label="Open files">
      <button
        type="button"
        role="tab"
        aria-selected={activeTabPath === null}
        className={`tab${activeTabPath === null ? ' tab-active' : ''}`}
        title="File tree"
        onClick={() => setActiveTab(null)}
      >
        Files
      </button>
      {openTabs.map((tab) => (
        <div key={tab.path} className={`tab tab-file${tab.path === activeTabPath ? ' tab-active' : ''}`} data-path={tab.path}>
          <button type="button" role="tab" aria-selected={tab.path === activeTabPath} className="tab-name" title={tab.path} onClick={() => setActiveTab(tab.path)}>
            {tab.isDirty ? `* ${tab.name}` : tab.name}
          </button>
          <button type="button" className="tab-close" title={`Close ${tab.name}`} onClick={() => closeFileTab(tab.path)}>
            <CloseIcon />
          </button>
        </div>
      ))}
    </div>
  );
}
