/*
 * Maps a priority class to a nice value through a fixed table and applies it to the calling
 * process.
 */
#include "platform/process/ProcessPriority.h"

#include <sys/resource.h>

int NiceValueForPriority(int processPriority, bool* known)
{
    static constexpr int kNice[] = {19, 0, -10, -20};
    *known = processPriority >= 0 && processPriority < 4;
    // Example: class 2 gives -10 and known true; class 4 or -1 is out of range and gives 0 with
    // known false.
    return *known ? kNice[processPriority] : 0;
}

void ApplyProcessPriority(int processPriority)
{
    bool known = false;
    const int nice = NiceValueForPriority(processPriority, &known);
    if (known)
        (void)setpriority(PRIO_PROCESS, 0, nice); // EACCES for an unprivileged raise: ignored
}
