// PrivateDisk.h — test support: a small file system of a test's own, in a child process: a tmpfs
// of a few KiB mounted over a folder in a private mount namespace (in a user namespace of its own
// when not root), and a process that gives up what passes over permission bits.
#pragma once

#include <string>

// In the calling process (a child of the test): mounts a tmpfs of `kib` KiB over `folder`, seen
// by this process alone; false when the system allows no private mount.
bool MountPrivateTmpfs(const std::string& folder, int kib);

// Makes the tmpfs mounted over `folder` read-only.
bool RemountReadOnly(const std::string& folder);

// Drops every capability, so that permission bits count for this process even as root.
bool DropCapabilities();
