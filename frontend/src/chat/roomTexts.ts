// The texts the side chats show when an operation fails or is refused.
export const ROOM_TEXTS = {
  noDesktop: 'Side chats need the Quorvex desktop app.',
  attach: 'Could not attach folder.',
  change: 'Could not change folder.',
  detach: 'Could not detach folder.',
  rename: 'Could not rename this chat.',
  promote: 'Could not move this chat to main.',
  mainChat: 'Could not open a new main chat.',
  promoteNeedsFolder: 'Select a project folder for this side chat before moving it to main.',
  forkBusy: 'Stop this side chat before forking into a new folder.',
  noActions: 'Side chats are unavailable in this session.',
  forkNeedsSource: 'Fork requires an explicit source chat. The desk thread is not a default.',
  forkMustMint: 'Fork must mint a new chat. It cannot reuse the source or desk thread.',
  forkNoChat: 'Fork did not produce a new chat.',
  forkNeedsFolder: 'Fork requires a target folder.',
} as const;
