// Remote Control's state for one desktop window, mounted once near the root:
// `DesktopGatewayProvider` runs the start-up, hears the core's status events
// and offers `useDesktopGatewayContext` to the switch, badge and sheet.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';

import { failureText } from '../core/bridge';
import type { KeysOf } from '../core/pageRecords';
import type { GatewayStatusChange } from '../core/pageRecords.generated';
import { useCoreEvent } from '../core/useCoreEvent';
import { gatewayLifecycle, type GatewayLifecycle, type RemoteControlState } from './lifecycle';

export interface DesktopGatewayValue extends RemoteControlState {
  loading: boolean;
  setEnabled(enabled: boolean): Promise<RemoteControlState>;
  refresh(): Promise<RemoteControlState>;
}

const DesktopGatewayContext = createContext<DesktopGatewayValue | null>(null);

const INITIAL: RemoteControlState = { enabled: false, status: 'disabled', tunnelId: null, error: null };

export function DesktopGatewayProvider({ children, lifecycle = gatewayLifecycle() }: { children: ReactNode; lifecycle?: GatewayLifecycle }) {
  const [state, setState] = useState<RemoteControlState>(INITIAL);
  const [loading, setLoading] = useState(true);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    const stopListening = lifecycle.subscribe((next) => {
      if (mounted.current) setState(next);
    });
    void lifecycle
      .startUp()
      .catch(() => {})
      .finally(() => {
        if (mounted.current) setLoading(false);
      });
    return () => {
      mounted.current = false;
      stopListening();
    };
  }, [lifecycle]);

  useCoreEvent<unknown>('global', 'gateway://status-changed', ({ payload }) => {
    const event: KeysOf<GatewayStatusChange> = payload !== null && typeof payload === 'object' ? payload : {};
    setState((previous) => ({
      enabled: previous.enabled,
      status: typeof event.status === 'string' && event.status ? event.status.toLowerCase() : previous.status,
      tunnelId: typeof event.tunnelId === 'string' && event.tunnelId ? event.tunnelId : previous.tunnelId,
      error: typeof event.error === 'string' && event.error ? event.error : null,
    }));
    void lifecycle.statusChanged(event);
  });

  const setEnabled = useCallback(
    async (enabled: boolean) => {
      setLoading(true);
      setState((previous) => ({ ...previous, enabled, status: enabled ? 'connecting' : 'disabled', error: null }));
      try {
        const next = enabled ? await lifecycle.enable() : await lifecycle.disable();
        if (mounted.current) setState(next);
        return next;
      } catch (reason) {
        const current = await lifecycle.refresh().catch(() => null);
        const base = current ?? { ...INITIAL, enabled: !enabled };
        const shown = { ...base, status: base.status === 'disabled' ? 'error' : base.status, error: failureText(reason) };
        if (mounted.current) setState(shown);
        throw reason;
      } finally {
        if (mounted.current) setLoading(false);
      }
    },
    [lifecycle],
  );

  const refresh = useCallback(async () => {
    const next = await lifecycle.refresh();
    if (mounted.current) setState(next);
    return next;
  }, [lifecycle]);

  const value = useMemo(() => ({ ...state, loading, setEnabled, refresh }), [state, loading, setEnabled, refresh]);
  return <DesktopGatewayContext.Provider value={value}>{children}</DesktopGatewayContext.Provider>;
}

/** Remote Control's state and actions; null outside a desktop window's provider. */
export function useDesktopGatewayContext(): DesktopGatewayValue | null {
  return useContext(DesktopGatewayContext);
}
