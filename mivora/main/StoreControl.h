#pragma once

#include <QString>

// Opening and closing the reader's store around the components' lifetime.
class StoreControl {
public:
    virtual ~StoreControl() = default;

    // Opens the store; false (the reason in *error) when it cannot be opened.
    virtual bool open(QString *error = nullptr) = 0;
    // Closes the store; nothing when it is not open.
    virtual void close() = 0;

    // The reader's database.
    static StoreControl *createDefault();
};
