#pragma once

#include <QString>

// The panels the window controller runs: file choosers and alerts. The
// controller holds them through this interface so that another front end
// (or a test) can answer them.
class TmPanels {
public:
    enum class UnsavedAnswer { Save, Discard, Cancel };

    virtual ~TmPanels() = default;

    // A file of type `type` (an extension without the dot) to open; empty
    // when the user cancels.
    virtual QString openPath(const QString& type) = 0;
    // A file name of type `type` to write; empty when the user cancels.
    virtual QString savePath(const QString& type) = 0;
    // Asks whether the existing file at `path` may be replaced; the save
    // panel asks this itself for the name typed, the window asks it when it
    // had to add the type to that name.
    virtual bool confirmReplace(const QString& path) = 0;
    // Tells the user that something failed, and why.
    virtual void alert(const QString& message, const QString& reason) = 0;
    // Asks what to do with unsaved changes before the document is closed.
    virtual UnsavedAnswer askToSave() = 0;
};
