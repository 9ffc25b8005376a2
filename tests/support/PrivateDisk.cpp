// PrivateDisk.cpp — private tmpfs mounts and dropped capabilities for tests of full and
// read-only disks, as root or not.
#include "tests/support/PrivateDisk.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

namespace {

bool WriteText(const std::string& path, const std::string& text) {
    const int handle = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (handle < 0) return false;
    const bool written =
        write(handle, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(handle) == 0 && written;
}

// A user namespace in which this user is root, so that it may mount.
bool EnterUserNamespace() {
    const std::string uid = std::to_string(geteuid());
    const std::string gid = std::to_string(getegid());
    return unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && WriteText("/proc/self/setgroups", "deny") &&
           WriteText("/proc/self/uid_map", "0 " + uid + " 1") &&
           WriteText("/proc/self/gid_map", "0 " + gid + " 1");
}

}  // namespace

bool MountPrivateTmpfs(const std::string& folder, int kib) {
    const bool inNamespace = geteuid() == 0 ? unshare(CLONE_NEWNS) == 0 : EnterUserNamespace();
    const std::string options = "size=" + std::to_string(kib) + "k,mode=755";
    return inNamespace && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

bool RemountReadOnly(const std::string& folder) {
    return mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

bool DropCapabilities() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    return syscall(SYS_capset, &header, data) == 0;
}
