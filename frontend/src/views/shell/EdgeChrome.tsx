// The edge the tucked-away workspace surface leaves: the folder's name and
// Change, and Show files, each bringing the surface back or changing folder.
const EDGE_NAME_LENGTH = 17;

function shortName(name: string): string {
  return name.length > EDGE_NAME_LENGTH ? `${name.slice(0, EDGE_NAME_LENGTH - 1)}…` : name;
}

export function EdgeChrome({
  bound,
  isCloning,
  projectName,
  onExpand,
  onChange,
}: {
  bound: boolean;
  isCloning: boolean;
  projectName: string;
  onExpand: () => void;
  onChange: () => void;
}) {
  return (
    <div className="edge-chrome">
      {bound && (
        <button type="button" className="edge-name" title={projectName} aria-label={`Show files — ${projectName}`} onClick={onExpand}>
          {shortName(projectName)}
        </button>
      )}
      {bound && !isCloning && (
        <button type="button" className="chrome-button" onClick={() => onChange()}>
          Change
        </button>
      )}
      <button type="button" className="chrome-button" onClick={onExpand}>
        Show files
      </button>
    </div>
  );
}
