// The window's update state: periodic and manual checks, the active verdict and the install the
// user asked for. Nothing here installs on its own: only "update now" does, and only a package
// the shell's updater verified.
import { failureText } from '../core/bridge';
import type { UpdateVerdict } from './policy';
import { runUpdateCheck, warnUpdate, type UpdateSources } from './updateCheck';

export const FIRST_CHECK_DELAY_MS = 12_000;
export const CHECK_INTERVAL_MS = 1_800_000;
export const UP_TO_DATE_NOTICE_MS = 4_500;

export type ManualCheckStatus = 'checking' | 'current' | 'failed' | null;

export interface UpdateState {
  verdict: UpdateVerdict | null;
  /** The version being installed; empty when none. */
  installingVersion: string;
  manualStatus: ManualCheckStatus;
  /** The running version shown with the "current" notice. */
  manualVersion: string;
  /** Why the package of the last "update now" was not installed (the updater's reason); empty when none was refused. */
  refusal: string;
}

export interface UpdateControllerDeps extends UpdateSources {
  openDownloadPage(address: string): Promise<void>;
}

type Listener = () => void;

const INITIAL_STATE: UpdateState = { verdict: null, installingVersion: '', manualStatus: null, manualVersion: '', refusal: '' };

export class UpdateController {
  private state: UpdateState = INITIAL_STATE;
  private readonly listeners = new Set<Listener>();
  private timers: ReturnType<typeof setTimeout>[] = [];
  private noticeTimer: ReturnType<typeof setTimeout> | null = null;
  private manualRunning = false;

  constructor(private readonly deps: UpdateControllerDeps) {}

  get = (): UpdateState => this.state;

  subscribe = (listener: Listener): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Starts the periodic checks: the first after 12 seconds, then every 30 minutes. */
  start(): void {
    this.stop();
    const periodic = () => void this.periodicCheck();
    this.timers.push(
      setTimeout(() => {
        periodic();
        this.timers.push(setInterval(periodic, CHECK_INTERVAL_MS));
      }, FIRST_CHECK_DELAY_MS),
    );
  }

  stop(): void {
    for (const timer of this.timers) {
      clearTimeout(timer);
      clearInterval(timer);
    }
    this.timers = [];
    if (this.noticeTimer) clearTimeout(this.noticeTimer);
    this.noticeTimer = null;
  }

  async checkForUpdates(): Promise<void> {
    if (this.manualRunning || this.state.installingVersion) return;
    this.manualRunning = true;
    this.set({ manualStatus: 'checking' });
    try {
      const verdict = await runUpdateCheck(this.deps, { manual: true });
      if (verdict.level === 'none') {
        this.set({ verdict: null, manualStatus: 'current', manualVersion: verdict.currentVersion, refusal: '' });
        this.showNoticeFor(UP_TO_DATE_NOTICE_MS);
      } else {
        this.set({ verdict, manualStatus: null });
      }
    } catch (reason) {
      warnUpdate('manual check failed', reason);
      this.set({ manualStatus: 'failed' });
    } finally {
      this.manualRunning = false;
    }
  }

  /**
   * The user's agreement to update: installs a verified package and relaunches, else opens the
   * download page; a package the updater refused (its signature, its release, its address) keeps
   * the reason for the strip.
   */
  async updateNow(): Promise<void> {
    const { verdict, installingVersion } = this.state;
    if (!verdict || verdict.level === 'none' || installingVersion) return;
    this.set({ refusal: '' });
    let refusal = '';
    try {
      const offered = await this.deps.updater.check();
      if (offered) {
        this.set({ installingVersion: offered.version });
        try {
          await offered.downloadAndInstall();
        } catch (reason) {
          refusal = failureText(reason, 'The update could not be installed.');
          throw reason;
        }
        await this.deps.updater.relaunch();
        return;
      }
    } catch (reason) {
      warnUpdate('update failed', reason);
    }
    this.set({ installingVersion: '', refusal });
    await this.deps.openDownloadPage(verdict.downloadUrl).catch((reason) => {
      warnUpdate('could not open the download page', reason);
    });
  }

  dismiss(): void {
    if (this.state.manualStatus === 'current' || this.state.manualStatus === 'failed') this.set({ manualStatus: null });
  }

  private async periodicCheck(): Promise<void> {
    try {
      const verdict = await runUpdateCheck(this.deps, { manual: false });
      this.set(verdict.level === 'none' ? { verdict: null, refusal: '' } : { verdict });
    } catch (reason) {
      warnUpdate('check failed', reason);
    }
  }

  private showNoticeFor(ms: number): void {
    if (this.noticeTimer) clearTimeout(this.noticeTimer);
    this.noticeTimer = setTimeout(() => {
      this.noticeTimer = null;
      if (this.state.manualStatus === 'current') this.set({ manualStatus: null });
    }, ms);
  }

  private set(change: Partial<UpdateState>): void {
    this.state = { ...this.state, ...change };
    for (const listener of Array.from(this.listeners)) listener();
  }
}
