// Texts of the local tunnel mode that the app shell needs before the
// tunnel's code is loaded.
export const TUNNEL_NOT_CONNECTED = 'Local tunnel is not connected.';
