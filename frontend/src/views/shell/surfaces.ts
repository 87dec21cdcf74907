// Which surface the page shows, by its address and device: the first match wins.

export type Surface = 'privacy' | 'remote-tunnel' | 'remote-picker' | 'mobile-landing' | 'desktop' | 'browser';

export interface SurfaceInput {
  pathname: string;
  search: string;
  desktop: boolean;
  phone: boolean;
}

function under(pathname: string, base: string): boolean {
  return pathname === base || pathname.startsWith(`${base}/`);
}

export function pickSurface({ pathname, search, desktop, phone }: SurfaceInput): Surface {
  if (pathname === '/privacy' || pathname === '/privacy/') return 'privacy';
  if (under(pathname, '/rc') || under(pathname, '/remote')) {
    return new URLSearchParams(search).has('tunnel') ? 'remote-tunnel' : 'remote-picker';
  }
  if (phone) return 'mobile-landing';
  return desktop ? 'desktop' : 'browser';
}

/** A phone-sized touch device: at most 560 CSS pixels wide, with a phone user agent or a coarse pointer without hover. */
export function isPhoneDevice(width: number, userAgent: string, coarseWithoutHover: boolean): boolean {
  if (!(width <= 560)) return false;
  return /android.+mobile|iphone|ipod|windows phone|mobile safari/i.test(userAgent) || coarseWithoutHover;
}
