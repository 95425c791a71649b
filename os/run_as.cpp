/*
 * Looks users and groups up in the system's databases and changes the process's identity to them.
 * BecomeUser resolves both names before it changes anything, so an unknown user or group leaves
 * the process as it was.
 */
#include "os/run_as.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/whole_number.h"

namespace os {
namespace {

// The passwd entry of a name or a number.
struct UserEntry {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
};

// A number is tried first, so "1000" is looked up as a user id and not as a name. Either way the
// user needs an entry, since initgroups works by name.
base::Result<UserEntry> FindUser(const std::string& user) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  const auto number = base::ParseWholeNumber("the user", user, 0, 4294967294LL);
  const int error = number ? ::getpwuid_r(static_cast<uid_t>(*number), &entry, buffer.data(), buffer.size(), &found)
                           : ::getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found);
  if (!found) {
    return base::Error("no user " + user + " on this system" + (error ? std::string(" (") + std::strerror(error) + ")" : "") +
                       ": the package makes it when it is installed");
  }
  // The entry's strings lie in buffer, so the name is copied out before buffer goes.
  return UserEntry{entry.pw_name, entry.pw_uid, entry.pw_gid};
}

base::Result<gid_t> FindGroup(const std::string& group) {
  std::vector<char> buffer(16384);
  struct group entry{};
  struct group* found = nullptr;
  const auto number = base::ParseWholeNumber("the group", group, 0, 4294967294LL);
  // A number is taken as it is and needs no group entry.
  if (number) return static_cast<gid_t>(*number);
  ::getgrnam_r(group.c_str(), &entry, buffer.data(), buffer.size(), &found);
  if (!found) return base::Error("no group " + group + " on this system");
  return entry.gr_gid;
}

}  // namespace

std::string CurrentUserName() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
  return found ? std::string(entry.pw_name) : std::to_string(::geteuid());
}

base::Status BecomeUser(const std::string& user, const std::string& group) {
  const auto entry = FindUser(user);
  if (!entry) return entry.error();
  gid_t gid = entry->gid;
  if (!group.empty()) {
    const auto named = FindGroup(group);
    if (!named) return named.error();
    gid = *named;
  }
  const auto failed = [&](const char* what) {
    return base::Error(std::string("cannot become user ") + user + " (" + what + "): " + std::strerror(errno));
  };
  // The order matters: setting groups needs root's rights, which setuid gives up. Run by root,
  // setuid changes the real, effective and saved ids, so there is no way back.
  if (::initgroups(entry->name.c_str(), gid) != 0) return failed("its groups");
  if (::setgid(gid) != 0) return failed("its group");
  if (::setuid(entry->uid) != 0) return failed("its user id");
  return base::Ok();
}

}  // namespace os
