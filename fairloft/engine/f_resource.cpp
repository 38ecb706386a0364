/*
 * Keeps the process-wide archive list and registers new archives in it; an archive that fails to
 * open is deleted and the list is left unchanged.
 */
#include "f_resource.h"

#include "f_resource_archive.h"

f_list<f_resource>& f_resource::_lArchives = *new f_list<f_resource>();

f_resource_result f_resource::AddArchive(const char* name)
{
    f_resource_archive* archive = new f_resource_archive();
    f_resource_result result = archive->Open(name);
    if (result != f_resource_ok) {
        delete archive;
        return result;
    }
    _lArchives.AddToTail(archive);
    return f_resource_ok;
}
