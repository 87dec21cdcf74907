// The feed items of each thread, and the current-thread feed (the desk
// chat's items as last loaded). The lanes and the history keep it filled:
// a feed is loaded when a chat is seated or shown, and forgotten when its
// side chat is released. The transcript reads it.
//
// The store itself is feedStore.ts; this module is the face the lanes and
// the thread history use.
export {
  clearCurrentThreadFeed,
  currentFeedThreadId,
  currentThreadFeedItems,
  dropThreadFeed,
  hasSealedItems,
  hasThreadFeed,
  hydrateThreadFeed,
  isSealedItem,
  normalizeFeedItems,
  replaceCurrentThreadFeed,
  resetThreadFeedsForTests,
  subscribeCurrentThreadFeed,
  subscribeThreadFeed,
  threadFeedItems,
  type FeedItem,
} from './feedStore';
