#include "StoreControl.h"

namespace {

// Until the database is part of the reader there is nothing to open.
class NoStore : public StoreControl {
public:
    bool open() override { return true; }
    void close() override {}
};

} // namespace

StoreControl *StoreControl::createDefault()
{
    return new NoStore;
}
