#pragma once
// The event that tells every window about a change in a brain store (a thread created, renamed or
// deleted, a store set aside); its payload's `action` names the change.

namespace quorvex::brain {

inline constexpr const char* kBrainNotifyEvent = "vantor://desktop-brain-notify";

}  // namespace quorvex::brain
