#pragma once

#include "f_list.h"
#include "platform/f_resource_platform.h"

// A read-only stream: a loose file or a member of a registered archive.
class f_resource : public f_resource_platform
{
public:
    // Opens name as an archive (through Open, so earlier archives are
    // searched first) and registers it for every later open; registered
    // archives stay open until the process ends.
    static f_resource_result AddArchive(const char* name);

    // Never destroyed: the archives stay registered, and reachable, until
    // the process ends.
    static f_list<f_resource>& _lArchives;
};
