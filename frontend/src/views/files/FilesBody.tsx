// The files area of the workspace surface: the get-started stage while no
// folder is open, else the folder's files. The file tree, tabs and viewers go here.
import { GetStartedStage } from '../../start/GetStartedStage';
import { useWorkspaceSelector } from '../../workspace/store';
import { NO_WORKSPACE_NAME } from '../../workspace/paths';

export function FilesBody() {
  const { noFolder, entries } = useWorkspaceSelector((s) => ({
    noFolder: !s.desktopWorkspace?.active && s.projectName === NO_WORKSPACE_NAME,
    entries: s.fileTree,
  }));
  if (noFolder) return <GetStartedStage />;
  return (
    <div className="files-body" data-region="files-body">
      <ul className="files-top-level" aria-label="Files">
        {entries.map((node) => (
          <li key={node.path} className={`files-entry files-entry-${node.kind}`}>
            {node.name}
            {node.kind === 'directory' ? '/' : ''}
          </li>
        ))}
      </ul>
    </div>
  );
}
