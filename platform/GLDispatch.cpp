/*
 * Walks the loaded objects with dl_iterate_phdr, picks the Mesa dispatch and DRI driver libraries
 * by file name, then reopens each with RTLD_NOLOAD to add one reference that is never closed.
 */
#include "GLDispatch.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

namespace GLDispatch {

namespace {

bool IsGLLibrary(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    const std::string name(slash ? slash + 1 : path);
    const std::string driverSuffix = "_dri.so";
    // A name that merely starts with "libglapi.so" matches any version suffix; a driver needs text
    // before "_dri.so", so a bare "_dri.so" is not taken.
    return name.starts_with("libglapi.so")
        || (name.size() > driverSuffix.size() && name.ends_with(driverSuffix));
}

} // namespace

int keepLoaded()
{
    std::vector<std::string> paths;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            if (info->dlpi_name && IsGLLibrary(info->dlpi_name))
                static_cast<std::vector<std::string> *>(data)->emplace_back(info->dlpi_name);
            return 0;
        },
        &paths);
    int kept = 0;
    // RTLD_NOLOAD: only a library already in the process gains a reference.
    for (const std::string &path : paths)
        kept += dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD) != nullptr;
    return kept;
}

} // namespace GLDispatch
