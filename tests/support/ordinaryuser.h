#pragma once

// Parts of a test run as an ordinary user: root passes every permission
// check, so a child process gives root up for the user "nobody".

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

/// The user and group ids root gives itself up to.
inline constexpr uid_t kOrdinaryId = 65534;

/// In a child process: a process of root becomes uid and gid 65534 with no
/// other groups; any other process stays as it is. False when that fails.
inline bool becomeOrdinaryUser()
{
    if (::geteuid() != 0)
        return true;
    return ::setgroups(0, nullptr) == 0 && ::setgid(kOrdinaryId) == 0 && ::setuid(kOrdinaryId) == 0
           && ::geteuid() == kOrdinaryId;
}

/// The owner of the ordinary user's own files: 65534 under root, the user
/// otherwise.
inline uid_t ordinaryUserId()
{
    return ::geteuid() == 0 ? kOrdinaryId : ::geteuid();
}
