#include "StoreControl.h"

#include "DatabaseTool.h"

namespace {

// The shared store of feeds and entries: opened (checked and brought to the
// current columns) at launch, saved and closed at quit.
class DatabaseStore : public StoreControl {
public:
    bool open(QString *error) override
    {
        mNotice.clear();
        return DatabaseTool::initializeDatabase(error, &mNotice) != nullptr;
    }
    QString openNotice() const override { return mNotice; }
    void close() override { DatabaseTool::finalizeDatabase(); }

private:
    QString mNotice;
};

} // namespace

StoreControl *StoreControl::createDefault()
{
    return new DatabaseStore;
}
