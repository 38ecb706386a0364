#include "StoreControl.h"

#include "DatabaseTool.h"

namespace {

// The shared store of feeds and entries: opened (checked and brought to the
// current columns) at launch, saved and closed at quit.
class DatabaseStore : public StoreControl {
public:
    bool open(QString *error) override { return DatabaseTool::initializeDatabase(error) != nullptr; }
    void close() override { DatabaseTool::finalizeDatabase(); }
};

} // namespace

StoreControl *StoreControl::createDefault()
{
    return new DatabaseStore;
}
