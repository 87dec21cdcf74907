// The header chrome's Roduzazed button: it opens and closes the sidebar, whose panel loads when first
// opened, and marks running and completed work.
import { roduzazedJobStore, useRoduzazedJobs, type RoduzazedJobStore } from '../../../roduzazed/jobStore';
import { toggleRoduzazedSidebar, useRoduzazedSidebarOpen } from '../../../roduzazed/sidebarOpen';
import { HatMark } from '../desk/deskIcons';
import { sidebarToggleMarks, sidebarToggleTitle } from './sidebarTexts';
import './sidebar.css';

/** The header chrome's button that opens and closes the sidebar. */
export function RoduzazedSidebarToggle({ store: jobStore = roduzazedJobStore }: { store?: RoduzazedJobStore }) {
  const open = useRoduzazedSidebarOpen(jobStore);
  const store = useRoduzazedJobs(jobStore);
  const title = sidebarToggleTitle(open, store.runningCount);
  const marks = sidebarToggleMarks({ running: store.runningJobs, past: store.pastJobs });
  return (
    <button
      type="button"
      className="chrome-icon-button roduzazed-sidebar-toggle"
      data-testid="roduzazed-sidebar-toggle"
      aria-controls="roduzazed-sidebar-panel"
      aria-expanded={open}
      aria-pressed={open}
      title={title}
      aria-label={title}
      data-running={marks.running ? 'true' : 'false'}
      data-completed={marks.completed ? 'true' : 'false'}
      onClick={toggleRoduzazedSidebar}
    >
      <HatMark />
    </button>
  );
}
