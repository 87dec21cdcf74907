// The switch on a snippet that lets the agent read it or hides it from the agent.
export function AgentSwitch({ on, onChange }: { on: boolean; onChange: (next: boolean) => void }) {
  return (
    <button type="button" role="switch" aria-checked={on} className="snippet-switch" data-on={on ? 'true' : 'false'} onClick={() => onChange(!on)}>
      <span className="snippet-switch-knob" aria-hidden="true" />
      <span>{on ? 'Agent can access' : 'Hidden from agent'}</span>
    </button>
  );
}
