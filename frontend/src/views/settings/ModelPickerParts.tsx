// The parts of the model picker's menu above its list: the head (API keys,
// close), the providers to choose among, the field for a model id an
// endpoint does not list, and the tabs.
import type { ShellContextValue } from '../common/ShellContext';
import type { PickerTab } from './modelPickerLists';

const TAB_LABELS: Record<PickerTab, string> = { favorites: 'Favorites', preferred: 'Preferred', all: 'All', packs: 'Packs' };

export function PickerHead({ shell, close }: { shell: ShellContextValue | null; close: () => void }) {
  return (
    <div className="picker-head">
      <strong>Models</strong>
      {shell && (
        <button
          type="button"
          className="settings-link"
          onClick={() => {
            close();
            shell.chrome.openApiKeys();
          }}
        >
          API keys
        </button>
      )}
      <button type="button" className="settings-close" title="Close" aria-label="Close" onClick={() => close()}>
        ×
      </button>
    </div>
  );
}

export function PickerProviders({ rows, rowId, onChoose }: { rows: readonly { id: string; label: string; countText: string }[]; rowId: string; onChoose: (id: string) => void }) {
  return (
    <ul className="picker-providers">
      {rows.map((r) => (
        <li key={r.id}>
          <button type="button" className="picker-provider" aria-pressed={r.id === rowId} onClick={() => onChoose(r.id)}>
            <span>via {r.label}</span>
            <span className="picker-count">{r.countText}</span>
          </button>
        </li>
      ))}
    </ul>
  );
}

export function ManualModelRow({ value, onChange, onCommit }: { value: string; onChange: (value: string) => void; onCommit: () => void }) {
  return (
    <div className="settings-key-row">
      <input
        type="text"
        placeholder="Model id"
        value={value}
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={(event) => event.key === 'Enter' && onCommit()}
      />
      <button type="button" className="button" onClick={onCommit}>
        Set
      </button>
    </div>
  );
}

export function PickerTabs({ tabs, tab, onChoose }: { tabs: readonly PickerTab[]; tab: PickerTab; onChoose: (tab: PickerTab) => void }) {
  return (
    <div className="settings-tabs" role="tablist">
      {tabs.map((t) => (
        <button key={t} type="button" role="tab" aria-selected={t === tab} onClick={() => onChoose(t)}>
          {TAB_LABELS[t]}
        </button>
      ))}
    </div>
  );
}
