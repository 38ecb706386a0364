#include "StoreControl.h"

#include "DatabaseTool.h"

namespace {

// The shared store of feeds and entries: opened (checked and brought to the
// current columns) at launch, saved and closed at quit.
class DatabaseStore : public StoreControl {
public:
    void prepare() override
    {
        if (!mAhead && !DatabaseTool::defaultDatabase())
            mAhead = DatabaseTool::openAhead();
    }
    bool open(QString *error) override
    {
        mNotice.clear();
        const bool opened = DatabaseTool::initializeDatabase(error, &mNotice, mAhead.get()) != nullptr;
        mAhead.reset();
        return opened;
    }
    QString openNotice() const override { return mNotice; }
    void close() override { DatabaseTool::finalizeDatabase(); }

private:
    QString mNotice;
    std::unique_ptr<DatabaseTool::OpenAhead> mAhead;
};

} // namespace

StoreControl *StoreControl::createDefault()
{
    return new DatabaseStore;
}
