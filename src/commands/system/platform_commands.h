#pragma once
// Synchronous commands about the platform and the installation.

#include "shell/invoke_call.h"

namespace quorvex::commands {

// vantor_desktop_platform: the text "linux".
void desktop_platform(shell::InvokeCall& call);

// vantor_desktop_host_name: this computer's host name ("" when it has none), the name Remote
// Control gives the desktop in a phone's list.
void desktop_host_name(shell::InvokeCall& call);

// vantor_desktop_web_service: the maker's web service base address as the settings name it, or
// null when they name none.
void desktop_web_service(shell::InvokeCall& call);

// vantor_desktop_install_id: the desktop install id, created on first use.
void desktop_install_id(shell::InvokeCall& call);

}  // namespace quorvex::commands
