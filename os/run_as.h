// Becoming another user for good, as systemd starts a service with User=
// and Group=: the user's groups (initgroups), its group or the one named,
// then its user id. For `sudo velmod --check`, which checks the station as
// the service's user would meet it.
#pragma once

#include <string>

#include "base/result.h"

namespace os {

// The name of the user this process runs as; its number when it has none.
std::string CurrentUserName();

// user (a name or a number), with group (a name or a number; empty: the
// user's own). Only root can; the message names the user.
base::Status BecomeUser(const std::string& user, const std::string& group);

}  // namespace os
