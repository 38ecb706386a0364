#pragma once

#include <QString>

// Opening and closing the reader's store around the components' lifetime.
class StoreControl {
public:
    virtual ~StoreControl() = default;

    // Starts what the open reads ahead, on threads of its own, so that the
    // caller can go on meanwhile; open() waits for it. Optional.
    virtual void prepare() {}
    // Opens the store; false (the reason in *error) when it cannot be opened.
    virtual bool open(QString *error = nullptr) = 0;
    // What the user must be told of the last open although it succeeded
    // (a damaged store set aside); empty when nothing.
    virtual QString openNotice() const { return {}; }
    // Closes the store; nothing when it is not open.
    virtual void close() = 0;

    // The reader's database.
    static StoreControl *createDefault();
};
