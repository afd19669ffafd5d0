// How many CPUs the process may use: affinity mask and cgroup CPU quota.

#include "parallel.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#ifdef __linux__
#include <sched.h>
#endif

namespace par {

namespace {

/// The cgroup v2 quota "QUOTA PERIOD" of one cpu.max file, as CPUs (rounded
/// up); 0 when there is none ("max") or the file cannot be read.
unsigned quotaOf(const std::string& file)
{
    std::ifstream in(file);
    std::string quota;
    double period = 0;
    if (!(in >> quota >> period) || quota == "max" || period <= 0)
        return 0;
    char* end = nullptr;
    const double q = std::strtod(quota.c_str(), &end);
    if (end == quota.c_str() || q <= 0)
        return 0;
    return static_cast<unsigned>(std::max(1.0, std::ceil(q / period)));
}

/// The smallest CPU quota on the path of this process's cgroup, 0 for none.
unsigned cgroupQuota()
{
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    unsigned best = 0;
    auto take = [&best](unsigned q) {
        if (q && (!best || q < best))
            best = q;
    };
    while (std::getline(in, line)) {
        if (line.rfind("0::", 0) == 0) {
            // cgroup v2: every level from the process's group up to the root.
            std::string path = line.substr(3);
            for (;;) {
                take(quotaOf("/sys/fs/cgroup" + path + "/cpu.max"));
                if (path.empty() || path == "/")
                    break;
                path.erase(path.find_last_of('/'));
            }
        }
    }
    // cgroup v1: the quota of the cpu controller's mount.
    std::ifstream q1("/sys/fs/cgroup/cpu/cpu.cfs_quota_us"), p1("/sys/fs/cgroup/cpu/cpu.cfs_period_us");
    double quota = 0, period = 0;
    if (q1 >> quota && p1 >> period && quota > 0 && period > 0)
        take(static_cast<unsigned>(std::max(1.0, std::ceil(quota / period))));
    return best;
}

unsigned computeUsableCpus()
{
    // The quota is read once; the mask at each call, as the process (or a
    // benchmark pinning itself) may change it.
    static const unsigned quota = cgroupQuota();
    unsigned n = 0;
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        n = static_cast<unsigned>(CPU_COUNT(&set));
#endif
    if (n == 0)
        n = std::thread::hardware_concurrency();
    if (quota && quota < n)
        n = quota;
    return std::max(1u, n);
}

} // namespace

unsigned usableCpus()
{
    return computeUsableCpus();
}

} // namespace par
