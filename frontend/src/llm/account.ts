// The maker's account, which this build does not offer: features that need it (the house endpoint,
// "Packs", the house MCP service) stay hidden. The settings ask through these functions only.

/** The account identity token; none in this build. */
export async function accountIdToken(): Promise<string> {
  return '';
}

/** Whether the house endpoint serves the user; never in this build. */
export function hasHouseAccess(): boolean {
  return false;
}

/** The base address of the maker's web service, without a trailing "/". */
export const SERVICE_BASE = 'https://quorvex.dev';
