#pragma once

#include "DatabaseTool.h"
#include "SqlDatabase.h"

#include <QString>

#include <memory>

// The shared store opened as the launch opens it (its file looked at ahead
// on threads while the caller goes on, or at the open), then checked whole
// here and now, and damage acted on, as the reader does once its window is
// up. Null when the store could not be opened, or a damaged one not moved.
inline DatabaseTool *LaunchStore(bool ahead, QString *error, QString *notice)
{
    std::unique_ptr<DatabaseTool::OpenAhead> reads = ahead ? DatabaseTool::openAhead() : nullptr;
    DatabaseTool *store = DatabaseTool::initializeDatabase(error, notice, reads.get());
    if (!store)
        return nullptr;
    QString reason;
    switch (DatabaseTool::checkWhole(store->path(), &reason)) {
    case SqlDatabase::Check::Damaged:
        return store->replaceDamaged(reason, notice, error) == DatabaseTool::Replacement::Done ? store : nullptr;
    case SqlDatabase::Check::Sound:
        store->wholeCheckPassed();
        return store;
    default:
        return store;
    }
}
